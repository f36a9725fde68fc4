; Stand-in for a missing ROM image of a machine without a console of its
; own: it stops at once with interrupts off. The emulator names the missing
; file in its messages and leaves the same text at MESSAGE_OFFSET for a
; look at memory. The code runs wherever the image is placed.

MESSAGE_OFFSET  equ 10h

                org 0
start:          di
                halt
                jr start

                TARNASSERT $ - start <= MESSAGE_OFFSET, "the halt stand-in outgrew its code area"
                ds start + MESSAGE_OFFSET - $
message:
