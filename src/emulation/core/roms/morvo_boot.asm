; Stand-in for a missing Morvo boot ROM image. It maps the sixteen 4 KB
; slots straight onto physical pages 0 to 15, switches the boot overlay off
; and starts the program in RAM at 0000h.
;
; Reads see only this ROM until the overlay is off, and the ROM repeats over
; all four 16 KB quarters, so the emulator lays the image out round this
; code (at 03C3h):
;   - every other byte is C3h, so an entry at any address, not just 0000h,
;     meets JP 0C3C3h, which lands here;
;   - JP 03C3h at 33C3h and 3EF3h, where an entry two or one bytes before
;     this code ends up;
;   - OUT (1Ch),A in the last two bytes, at 0FFFEh: the opcode after it is
;     fetched from RAM at 0000h.

                org 03C3h
start:          di
                ld a,15
map:            ld b,a          ; page register of slot A: port A << 12
                sla b
                sla b
                sla b
                sla b
                ld c,0
                out (c),a
                dec a
                jp p,map
                jp 0FFFEh

                TARNASSERT $ - start <= 20h, "the Morvo boot stand-in outgrew its code area"
