#!/bin/sh
# tarn-batch running the Morvo: its SIO channel A data port on standard
# output, its keyboard port fed from standard input, and the boot ROM
# stand-in that starts the program whatever its start address.
# Usage: tarn_batch_morvo_test.sh TARN_BATCH
set -u
BATCH="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The stand-in, whatever the folder beside the program holds.
run() { "$BATCH" --set eRomFolder="$WORK/roms" "$@"; }

cat >"$WORK/hello.asm" <<'ASM'
        emulate_spectrum "MORVO"
        org 100h
start:  ld hl,msg
again:  ld a,(hl)
        or a
        jr z,done
        out (0D4h),a
        inc hl
        jr again
done:   di
        halt
msg:    db "Hello from the Morvo",13,10,0
Tarn_PC equ start
Tarn_SP equ 8000h
ASM
run --run-until-stop --regs "$WORK/hello.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 0 ] || fail "hello.asm did not run to its end: $(cat "$WORK/err")"
grep -q '^Hello from the Morvo' "$WORK/out" || fail "no serial text: $(cat "$WORK/out")"
grep -q '^PC=010D SP=8000 ' "$WORK/out" || fail "register line: $(grep '^PC=' "$WORK/out")"
grep -q 'morvo_boot.rom' "$WORK/err" || fail "the missing boot image is not named: $(cat "$WORK/err")"

# The keyboard handshake on PIO Misc3, fed from standard input, echoed up
# to a full stop.
cat >"$WORK/echo.asm" <<'ASM'
        emulate_spectrum "MORVO"
        org 100h
start:  ld a,0CFh
        out (0CFh),a
        ld a,0FDh
        out (0CFh),a
        ld a,2
        out (0CDh),a
wait:   in a,(0CDh)
        bit 0,a
        jr nz,wait
        in a,(0CCh)
        ld c,a
        xor a
        out (0CDh),a
taken:  in a,(0CDh)
        bit 0,a
        jr z,taken
        ld a,2
        out (0CDh),a
        ld a,c
        cp 27
        jr z,wait
        cp '.'
        jr z,done
        out (0D4h),a
        jr wait
done:   di
        halt
Tarn_PC equ start
Tarn_SP equ 8000h
ASM
printf 'morvo.' | run --run-until-stop --max-tstates 50000000 "$WORK/echo.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 0 ] || fail "echo.asm did not run to its end: $(cat "$WORK/err")"
grep -q '^morvo$' "$WORK/out" || fail "keyboard echo: $(cat "$WORK/out")"

[ "$failures" -eq 0 ] || exit 1
echo "tarn_batch_morvo: all passed"
