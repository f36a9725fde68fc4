; The 48K screen loader that ends with interrupts disabled.
;
; BASIC runs it from its REM line at 23760 (RANDOMIZE USR). The bootstrap
; copies the resident part to the top of memory and enters it there, so the
; code block may overwrite the BASIC area. The resident part clears the
; screen, waits for the leader tone and reads one headerless stream at the
; ROM's speed (its edge timing and counter values), made of chunks:
;   address lo, hi; 32 times: N code bytes, one byte for address + column;
;   the chunk's check byte
; and ended by 00 00, the execution address (high byte first) and a check
; byte. A bad check byte or a lost edge starts it all again.

LoaderEI        equ 0
        include "loader48.inc"
