#!/bin/sh
# tarn-batch running the Next: Z80N instructions and a NextREG read back in
# the registers, its screen written by --screen with and without sprites.
# Usage: tarn_batch_next_test.sh TARN_BATCH
set -u
BATCH="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Register 0 reads 10 (the machine identity); SWAPNIB turns it into 0xA0.
# The Next stops on its HALT, PC on it.
cat >"$WORK/reg.asm" <<'ASM'
        qoSupportNext = 1
        emulate_spectrum "NEXT"
        org 8000h
start:  di
        ld bc,243Bh
        xor a
        out (c),a
        inc b
        in a,(c)
        swapnib
        halt
        end start
ASM
"$BATCH" --run-until-stop --regs "$WORK/reg.asm" >"$WORK/out" 2>"$WORK/err" ||
  fail "reg.asm did not run: $(cat "$WORK/err")"
grep -q '^PC=800C .*AF=A0' "$WORK/out" || fail "reg.asm: $(grep '^PC=' "$WORK/out")"

# One sprite of pattern 0 (all colour 1Ch) at (100,100); $1 is register
# 15h's value: 1 shows sprites, 0 does not.
sprite() {
  cat <<ASM
        qoSupportNext = 1
        emulate_spectrum "NEXT"
        org 8000h
start:  di
        ld bc,303Bh
        xor a
        out (c),a
        ld bc,005Bh
        ld d,0
pat:    ld a,1Ch
        out (c),a
        dec d
        jr nz,pat
        ld bc,303Bh
        xor a
        out (c),a
        ld bc,0057h
        ld a,100
        out (c),a
        out (c),a
        xor a
        out (c),a
        ld a,80h
        out (c),a
        nextreg 15h,$1
        ld hl,0
wait:   dec hl
        ld a,h
        or l
        jr nz,wait
        halt
        end start
ASM
}
sprite 1 >"$WORK/on.asm"
sprite 0 >"$WORK/off.asm"
for f in on off; do
  "$BATCH" --run-until-stop --screen "$WORK/$f.png" "$WORK/$f.asm" >/dev/null 2>"$WORK/err" ||
    fail "--screen on the Next ($f): $(cat "$WORK/err")"
  [ -s "$WORK/$f.png" ] || fail "no picture ($f)"
done
cmp -s "$WORK/on.png" "$WORK/off.png" && fail "the sprite did not reach the picture"
"$BATCH" --run-until-stop --screen "$WORK/on.scr" "$WORK/on.asm" >/dev/null 2>"$WORK/err" ||
  fail "--screen .scr on the Next: $(cat "$WORK/err")"
[ "$(wc -c <"$WORK/on.scr")" -eq 6912 ] || fail "the Next's .scr is not 6,912 bytes"

[ $failures -eq 0 ] && echo "tarn-batch on the Next: all cases passed"
exit $failures
