; Stand-in for the NASCOM 2's image "nascom2_demo.rom" at 1000h.
LOAD    equ 1000h
        include "screen_standin.inc"
