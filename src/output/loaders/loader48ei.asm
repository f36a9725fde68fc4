; The 48K screen loader that returns to BASIC with interrupts enabled.
;
; BASIC runs it from its REM line at 23760 (RANDOMIZE USR). The bootstrap
; keeps the registers that BASIC needs in the operands of the resident
; part's epilogue, copies the resident part below FD00h and enters it there.
; At the end the epilogue puts them back and returns into the code with
; interrupts enabled, as if BASIC had called it with USR. The resident part clears the
; screen, waits for the leader tone and reads one headerless stream at the
; ROM's speed (its edge timing and counter values), made of chunks:
;   address lo, hi; 32 times: N code bytes, one byte for address + column;
;   the chunk's check byte
; and ended by 00 00, the execution address (high byte first) and a check
; byte. A bad check byte or a lost edge starts it all again.

LoaderEI        equ 1
        include "loader48.inc"
