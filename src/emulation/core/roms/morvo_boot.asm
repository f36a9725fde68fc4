; Stand-in for a missing Morvo boot ROM image. It maps the sixteen 4 KB
; slots straight onto physical pages 0 to 15, switches the boot overlay off
; and starts the program in RAM at 0000h. Reads see only this ROM until the
; overlay is off, so the switch sits in the last two bytes of the ROM's top
; mirror (the emulator places OUT (1Ch),A at 3FFEh): the next opcode is
; fetched from RAM at 0000h. The rest of the image holds HALT and the text
; naming the missing file at MESSAGE_OFFSET.

MESSAGE_OFFSET  equ 40h

                org 0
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

                TARNASSERT $ - start <= MESSAGE_OFFSET, "the Morvo boot stand-in outgrew its code area"
