; Stand-in for the CP/M board's image "cpm_system.rom" at 0D000h.
LOAD    equ 0D000h
        include "console_standin.inc"
