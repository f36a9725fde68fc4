; Stand-in for the NASCOM 2's image "nascom2_monitor.rom" at 0000h.
LOAD    equ 0000h
        include "screen_standin.inc"
