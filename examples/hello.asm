; hello.asm - prints a greeting through the ZX Spectrum ROM's character
; output (RST 16), then returns to BASIC.

            EMULATE_SPECTRUM "48K"   ; the machine Assemble then Emulate runs

PRINT_A     equ 0x10            ; RST 16: print the character in A
CHAN_OPEN   equ 0x1601          ; open the channel of the stream in A

            org 0x8000
start:      ld a, 2             ; stream 2, the upper screen: the lower one
            call CHAN_OPEN      ; is cleared by BASIC's report on return
            ld hl, message
nextch:     ld a, (hl)
            or a                ; the text ends with a zero byte
            jr z, done
            rst PRINT_A
            inc hl
            jr nextch
done:       ret

message:    db "Hello, Z80!", 13, 0

; Start here when the machine runs after assembly.
Tarn_PC     equ start
