; Stand-in for the CP/M board's image "cpm_basic.rom" at 2000h.
LOAD    equ 2000h
        include "console_standin.inc"
