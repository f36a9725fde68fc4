; Stand-in for the Ostrel's program ROM image "ostrel_c400.rom" at C400h.
LOAD    equ 0C400h
        include "console_standin.inc"
