; The record loader that returns to BASIC with interrupts enabled.
;
; BASIC runs it from its REM line at 23760 (RANDOMIZE USR). The bootstrap
; keeps the registers that BASIC needs (SP, BC, B'C', DE, HL, IX; IY and
; the other alternates are never touched) in the operands of the resident
; part's epilogue, copies the resident part to the top of the loader page, a free 256-byte
; page that the writer chooses, and enters it; the stack lives in the page
; below it. The resident part clears the screen, waits for the leader tone
; and reads one headerless stream at the ROM's speed, made of records:
;   address lo, hi; bank (below 80h); length (0: 256); the data; check byte
; each stored from its address up after the bank has been paged in at
; C000h (port 7FFDh: bits 0-2 of the bank byte, with bit 4 set so that the
; 48K BASIC ROM is selected, as a program started from BASIC finds it), and
; ended by the execution address, bank + 80h and a check
; byte. A bad check byte or a lost edge starts it all again; at the end the
; epilogue puts the registers back and returns into the execution address
; with interrupts enabled and the end record's bank paged in, as if BASIC
; had called it with USR.

LoaderEI        equ 1
        include "loader128.inc"
