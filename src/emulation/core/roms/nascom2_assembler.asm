; Stand-in for the NASCOM 2's image "nascom2_assembler.rom" at 0D000h.
LOAD    equ 0D000h
        include "screen_standin.inc"
