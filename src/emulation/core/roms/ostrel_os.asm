; Stand-in for the Ostrel's system ROM image "ostrel_os.rom" at 0000h.
LOAD    equ 0000h
        include "console_standin.inc"
