; Stand-in for the NASCOM 2's image "nascom2_basic.rom" at 0E000h.
LOAD    equ 0E000h
        include "screen_standin.inc"
