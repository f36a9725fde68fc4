; The record loader that returns to BASIC with interrupts enabled.
;
; BASIC runs it from its REM line at 23760 (RANDOMIZE USR). The bootstrap
; keeps the registers that BASIC needs (SP, BC, B'C', DE, HL, IX; IY and
; the other alternates are never touched) in the operands of the resident
; part's epilogue, copies the resident part to the top of the loader page, a free 256-byte
; page that the writer chooses, and enters it; the stack lives in the page
; below it. The resident part clears the screen, waits for the leader tone
; and reads one headerless stream at the ROM's speed, made of records:
;   address lo, hi; bank (below 80h); length (0: 256); the data; check byte
; each stored from its address up after the bank has been paged in at
; C000h (port 7FFDh, bits 0-4 of the bank byte, so the editor ROM stays
; selected), and ended by the execution address, bank + 80h and a check
; byte. A bad check byte or a lost edge starts it all again; at the end the
; epilogue puts the registers back and returns into the execution address
; with interrupts enabled and the end record's bank paged in, as if BASIC
; had called it with USR.
;
; It is assembled for the page at 7F00h. The table after the code gives
; the operands the writer patches (the leader colour and flip mask, the
; loading colour and flip mask, the line XOR value and the line increment),
; then the operands that hold an address inside the resident part, which
; the writer moves to the chosen page, ended by 0. All are byte offsets
; from the first code byte, so every such operand lies in the first 256
; code bytes.
;
; Registers while reading: B edge counter, C colour byte (bit 5 the EAR
; level expected), E flip mask, D running check, L the byte being shifted
; in, H the bank byte and then the bytes left in the record, IX the next
; address, B'C' the paging port.

LoaderPage      equ 7F00h
Resident        equ LoaderPage + 09h
ResidentLength  equ LoaderPage + 100h - Resident

; Ahead of the image: its code length and its length with the table, for
; the build step that embeds the image.
        org 5CC0h
        dw LoaderCodeEnd - Boot, LoaderImageEnd - Boot

        org 5CD0h
Boot:   di
        ld (SaveSP + 1 - Resident + ResSource),sp
        ld (SaveBC + 1 - Resident + ResSource),bc
        exx
        ld (SaveBCx + 1 - Resident + ResSource),bc
        exx
        ld (SaveDE + 1 - Resident + ResSource),de
        ld (SaveHL + 1 - Resident + ResSource),hl
        ld (SaveIX + 2 - Resident + ResSource),ix
Rel1:   ld sp,Resident
        ld hl,ResSource
Rel2:   ld de,Resident
        ld bc,ResidentLength
        ldir
Rel3:   ld hl,Restart
        push hl
        ret
ResSource:

        org Resident, ResSource - Resident
; The leader: 256 edge pairs, each long enough, then the short sync pulses.
LdStart:
Rel4:   call Edge1
        jr nc,LdStart
        ld h,0
LdLeader:
        ld b,9Ch
Rel5:   call Edge2
        jr nc,LdStart
        ld a,0C6h
        cp b
        jr nc,LdStart
        inc h
        jr nz,LdLeader
LdSync:
        ld b,0C9h
Rel6:   call Edge1
        jr nc,LdStart
        ld a,b
        cp 0D4h
        jr nc,LdSync
Rel7:   call Edge1
        jr nc,LdStart

        ld a,c
        and 0F8h
PatchLoadB:
        or 0
        ld c,a
PatchLoadMask:
        ld e,0F8h
        ld d,0
        ld b,0B0h
Rel8:   call ReadByteB
        jr RecordLo

Record:
Rel9:   call ReadByte
RecordLo:
        ld ixl,a
Rel10:  call ReadByte
        ld ixh,a
Rel11:  call ReadByte
        ld h,a
        and 1Fh
        exx
        out (c),a
        exx
        bit 7,h
        jr nz,RecordEnd
Rel12:  call ReadByte
        ld h,a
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
RecordData:
Rel13:  call ReadByte
        ld (ix+0),a
        inc ix
        dec h
        jr nz,RecordData
Rel14:  call ReadByte
        ld a,d
        and a
        jr z,Record
        jr Restart

RecordEnd:
Rel15:  call ReadByte
        ld a,d
        and a
        jr nz,Restart
Rel20:  jp Epilogue

; Every attempt starts here: a clear screen, a white border, the leader
; colours.
Restart:
Rel16:  ld sp,Resident
        ld hl,5AFFh
        xor a
ClearScreen:
        ld (hl),a
        dec hl
        bit 6,h
        jr nz,ClearScreen
        ld a,0Fh
        out (0FEh),a
        exx
        ld bc,7FFDh
        exx
PatchLeaderB:
        ld c,0
PatchLeaderMask:
        ld e,0F8h
Rel19:  jp LdStart

; One byte of the stream into A (and L), XOR-ed into D. ReadByteB keeps the
; counter the caller set; every other byte starts its first bit at B4h for
; the time spent between bytes.
ReadByte:
        ld b,0B4h
ReadByteB:
        ld l,1
RbBit:
Rel17:  call Edge2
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
Edge2:
Rel18:  call Edge1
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

; Its operands hold the registers the bootstrap found.
Epilogue:
SaveSP: ld sp,0
        push ix
SaveBC: ld bc,0
        exx
SaveBCx:
        ld bc,0
        exx
SaveDE: ld de,0
SaveHL: ld hl,0
SaveIX: ld ix,0
        ei
        ret
ResidentEnd:
        ds LoaderPage + 100h - ResidentEnd

        org ResSource + ResidentLength, 0
LoaderCodeEnd:
; The patch offsets.
        db PatchLeaderB + 1 - Resident + ResSource - Boot
        db PatchLeaderMask + 1 - Resident + ResSource - Boot
        db PatchLoadB + 1 - Resident + ResSource - Boot
        db PatchLoadMask + 1 - Resident + ResSource - Boot
        db PatchLineXor + 1 - Resident + ResSource - Boot
        db PatchLineInc + 1 - Resident + ResSource - Boot
; The operands that move with the page.
        db Rel1 + 1 - Boot, Rel2 + 1 - Boot, Rel3 + 1 - Boot
        db Rel4 + 1 - Resident + ResSource - Boot
        db Rel5 + 1 - Resident + ResSource - Boot
        db Rel6 + 1 - Resident + ResSource - Boot
        db Rel7 + 1 - Resident + ResSource - Boot
        db Rel8 + 1 - Resident + ResSource - Boot
        db Rel9 + 1 - Resident + ResSource - Boot
        db Rel10 + 1 - Resident + ResSource - Boot
        db Rel11 + 1 - Resident + ResSource - Boot
        db Rel12 + 1 - Resident + ResSource - Boot
        db Rel13 + 1 - Resident + ResSource - Boot
        db Rel14 + 1 - Resident + ResSource - Boot
        db Rel15 + 1 - Resident + ResSource - Boot
        db Rel16 + 1 - Resident + ResSource - Boot
        db Rel17 + 1 - Resident + ResSource - Boot
        db Rel18 + 1 - Resident + ResSource - Boot
        db Rel19 + 1 - Resident + ResSource - Boot
        db Rel20 + 1 - Resident + ResSource - Boot
        db 0
LoaderImageEnd:
