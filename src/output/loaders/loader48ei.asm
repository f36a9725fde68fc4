; The 48K screen loader that returns to BASIC with interrupts enabled.
;
; BASIC runs it from its REM line at 23760 (RANDOMIZE USR). The bootstrap
; keeps the registers that BASIC needs in the operands of the resident
; part's epilogue, copies the resident part below FD00h and enters it there.
; At the end the epilogue puts them back and returns into the code with
; interrupts enabled, as if BASIC had called it with USR. The resident part clears the
; screen, waits for the leader tone and reads one headerless stream at the
; ROM's speed (its edge timing and counter values), made of chunks:
;   address lo, hi; 32 times: N code bytes, one byte for address + column;
;   the chunk's check byte
; and ended by 00 00, the execution address (high byte first) and a check
; byte. A bad check byte or a lost edge starts it all again.
;
; The writer patches the operands named in the table after the code (word
; offsets from the first code byte): N, the code start, the leader colour
; and flip mask, the loading colour and flip mask, the line XOR value, the
; line increment, and (a ninth word) the number of code bytes the loader
; may store: the last chunk can carry more code bytes than the block has
; left, and those must not land beyond the block, in the loader or on its
; stack.
;
; Registers while reading: B edge counter, C colour byte (bit 5 the EAR
; level expected), E flip mask, D running check, L the byte being shifted
; in, H bytes left in the column, IX next code address, IY code bytes that
; may still be stored.

Resident        equ 0FBF7h
ResidentLength  equ 0FD00h - Resident

; Ahead of the image: its code length and its length with the table, for
; the build step that embeds the image.
        org 5CC0h
        dw LoaderCodeEnd - Boot, LoaderImageEnd - Boot

        org 5CD0h
Boot:   di
        ld (SaveSP + 1 - Resident + ResSource),sp
        ld (SaveBC + 1 - Resident + ResSource),bc
        ld (SaveDE + 1 - Resident + ResSource),de
        ld (SaveHL + 1 - Resident + ResSource),hl
        ld (SaveIX + 2 - Resident + ResSource),ix
        ld (SaveIY + 2 - Resident + ResSource),iy
        ld sp,Resident
        ld hl,ResSource
        ld de,Resident
        ld bc,ResidentLength
        ldir
        ld hl,Restart
        push hl
        ret
ResSource:

        org Resident, ResSource - Resident
; The leader: 256 edge pairs, each long enough, then the short sync pulses.
LdStart:
        call Edge1
        jr nc,LdStart
        ld h,0
LdLeader:
        ld b,9Ch
        call Edge2
        jr nc,LdStart
        ld a,0C6h
        cp b
        jr nc,LdStart
        inc h
        jr nz,LdLeader
LdSync:
        ld b,0C9h
        call Edge1
        jr nc,LdStart
        ld a,b
        cp 0D4h
        jr nc,LdSync
        call Edge1
        jr nc,LdStart

        ld a,c
        and 0F8h
PatchLoadB:
        or 0
        ld c,a
PatchLoadMask:
        ld e,0F8h
        ld d,0
PatchStart:
        ld ix,0
PatchLimit:
        ld iy,0
        ld b,0B0h
        call ReadByteB
        jr ChunkLo

Chunk:  call ReadByte
ChunkLo:
        ld (ScreenPtr+1),a
        call ReadByte
        and a
        jr z,EndPiece
        ld (ScreenPtr+2),a
        ; the next border colours: ((C xor x) + i) and 7 in C's colour bits
        ld a,c
PatchLineXor:
        xor 0
PatchLineInc:
        add a,0
        xor c
        and 7
        xor c
        ld c,a
        ld a,32
        ld (Columns+1),a
Column:
PatchN: ld h,1
CodeByte:
        call ReadByte
        ld a,iyh
        or iyl
        jr z,CodeSkip
        ld (ix+0),l
        inc ix
        dec iy
CodeSkip:
        dec h
        jr nz,CodeByte
        call ReadByte
ScreenPtr:
        ld hl,0
        ld (hl),a
        inc hl
        ld (ScreenPtr+1),hl
Columns:
        ld a,0
        dec a
        ld (Columns+1),a
        jr nz,Column
        call ReadByte
        ld a,d
        and a
        jr z,Chunk
        jr Restart

EndPiece:
        call ReadByte
        ld ixh,a
        call ReadByte
        ld ixl,a
        call ReadByte
        ld a,d
        and a
        jr nz,Restart
SaveSP: ld sp,0
        push ix
SaveBC: ld bc,0
SaveDE: ld de,0
SaveHL: ld hl,0
SaveIX: ld ix,0
SaveIY: ld iy,0
        ei
        ret

; Every attempt starts here: a clear screen, a white border, the leader
; colours.
Restart:
        ld sp,Resident
        ld hl,5AFFh
        xor a
ClearScreen:
        ld (hl),a
        dec hl
        bit 6,h
        jr nz,ClearScreen
        ld a,0Fh
        out (0FEh),a
PatchLeaderB:
        ld c,0
PatchLeaderMask:
        ld e,0F8h
        jp LdStart

; One byte of the stream into A (and L), XOR-ed into D. ReadByteB keeps the
; counter the caller set; every other byte starts its first bit at B4h for
; the time spent between bytes.
ReadByte:
        ld b,0B4h
ReadByteB:
        ld l,1
RbBit:  call Edge2
        jr nc,Restart
        ld a,0CBh
        cp b
        rl l
        ld b,0B0h
        jr nc,RbBit
        ld a,l
        xor d
        ld d,a
        ld a,l
        ret

; The ROM's edge timing: a fixed delay, then a 59 T-state sample loop that
; counts B up until the EAR level (port FEh bit 6) differs from C's bit 5.
; At the edge C flips by the mask and the border shows its colour. NC when
; B runs out. BREAK is not tested; the RET Z in its place is never taken
; and keeps the loop's length.
Edge2:  call Edge1
        ret nc
Edge1:  ld a,16h
EdDelay:
        dec a
        jr nz,EdDelay
        and a
EdSample:
        inc b
        ret z
        ld a,7Fh
        in a,(0FEh)
        rra
        ret z
        xor c
        and 20h
        jr z,EdSample
        ld a,c
        xor e
        ld c,a
        and 7
        or 8
        out (0FEh),a
        scf
        ret

ResidentEnd:
        ds 0FD00h - ResidentEnd

; The patch table: offsets of the operands from the first code byte.
        org ResSource + ResidentLength, 0
LoaderCodeEnd:
        dw PatchN + 1 - Resident + ResSource - Boot
        dw PatchStart + 2 - Resident + ResSource - Boot
        dw PatchLeaderB + 1 - Resident + ResSource - Boot
        dw PatchLeaderMask + 1 - Resident + ResSource - Boot
        dw PatchLoadB + 1 - Resident + ResSource - Boot
        dw PatchLoadMask + 1 - Resident + ResSource - Boot
        dw PatchLineXor + 1 - Resident + ResSource - Boot
        dw PatchLineInc + 1 - Resident + ResSource - Boot
        dw PatchLimit + 2 - Resident + ResSource - Boot
LoaderImageEnd:
