; Stand-in for the CP/M board's image "cpm_monitor.rom" at 0000h.
LOAD    equ 0000h
        include "console_standin.inc"
