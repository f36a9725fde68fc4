; The two expanders that TARNCOMPRESS plants behind a packed block.
;
; The compressor copies the assembled bytes of these routines (Compress.cpp
; keeps them as tables; CompressTest assembles this file and checks that the
; tables are still its bytes) and patches three operands when planting:
;   offset 1   the packed data's address   (LD HL)
;   offset 4   the block's start address   (LD DE)
;   the JP Z   the execute address         (offset 36, or 40 with the border)
;
; Packed format, read from HL onwards, output written from DE onwards:
;   b             any byte but AAh and ABh: store it
;   AAh v n       store v n times (n = 0: 256)
;   ABh lo hi n   copy n bytes (n = 0: 256) from address hi*256+lo, one at a
;                 time upwards, so a copy may overlap the bytes it writes
;   ABh 00h 00h   done: jump to the program
;
; Neither routine touches the stack: SP may well point into the block that
; is being rebuilt. So IX is loaded through its halves, not PUSH BC/POP IX.
; Interrupts stay as the caller left them (the planted header does DI).

        org 0

ExpandUnit:
        ld hl,0                 ; packed data
        ld de,0                 ; block start
eu_next:
        ld a,(hl)
        inc hl
        cp 0AAh
        jr z,eu_run
        cp 0ABh
        jr z,eu_copy
        ld (de),a
        inc de
        jr eu_next
eu_run:
        ld a,(hl)
        inc hl
        ld b,(hl)
        inc hl
eu_fill:
        ld (de),a
        inc de
        djnz eu_fill
        jr eu_next
eu_copy:
        ld c,(hl)
        inc hl
        ld b,(hl)
        ld a,b
        or c
        jp z,0                  ; execute address
        inc hl
        ld ixh,b
        ld ixl,c
        ld b,(hl)
        inc hl
eu_move:
        ld a,(ix+0)
        inc ix
        ld (de),a
        inc de
        djnz eu_move
        jr eu_next

; The same with the border flickering between black and red: every literal
; byte, masked with 2, goes to port FEh.
ExpandBorderUnit:
        ld hl,0                 ; packed data
        ld de,0                 ; block start
eb_next:
        ld a,(hl)
        inc hl
        cp 0AAh
        jr z,eb_run
        cp 0ABh
        jr z,eb_copy
        ld (de),a
        inc de
        and 2
        out (0FEh),a
        jr eb_next
eb_run:
        ld a,(hl)
        inc hl
        ld b,(hl)
        inc hl
eb_fill:
        ld (de),a
        inc de
        djnz eb_fill
        jr eb_next
eb_copy:
        ld c,(hl)
        inc hl
        ld b,(hl)
        ld a,b
        or c
        jp z,0                  ; execute address
        inc hl
        ld ixh,b
        ld ixl,c
        ld b,(hl)
        inc hl
eb_move:
        ld a,(ix+0)
        inc ix
        ld (de),a
        inc de
        djnz eb_move
        jr eb_next
ExpanderEnd:
