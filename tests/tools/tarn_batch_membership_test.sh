#!/bin/sh
# tarn-batch running the Membership Card and the Battle machine headless:
# the card's serial console on standard input and output, driven over its
# bit-banged line, and a Battle bot program that ends on its HALT.
# Usage: tarn_batch_membership_test.sh TARN_BATCH
set -u
BATCH="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
mkdir "$WORK/roms"

# Echoes each character typed, 400 T-states a bit in both directions.
cat >"$WORK/echo.asm" <<'ASM'
        emulate_spectrum "MEMBERSHIPCARD"
        org 0
        di
        ld sp,0F000h
        ld a,80h
        out (40h),a
rx:     in a,(40h)
        rla
        jr c,rx
        ld b,8
        ld e,34
        call dly
rxbit:  in a,(40h)
        rla
        rr c
        ld e,21
        call dly
        djnz rxbit
        xor a
        out (40h),a
        ld e,21
        call dly
        ld b,8
txbit:  ld a,c
        rrca
        ld c,a
        out (40h),a
        ld e,21
        call dly
        djnz txbit
        ld a,80h
        out (40h),a
        jr rx
dly:    dec e
        jr nz,dly
        ret
ASM
printf 'K' | "$BATCH" --set "eRomFolder=$WORK/roms" --run 100000 "$WORK/echo.asm" \
  >"$WORK/out" 2>"$WORK/err"
[ $? -eq 0 ] || fail "echo.asm did not run"
grep -q '^K$' "$WORK/out" || fail "no echo: $(cat "$WORK/out")"
grep -q 'membership_monitor.rom" is missing' "$WORK/err" ||
  fail "the missing monitor image was not named: $(cat "$WORK/err")"

cat >"$WORK/bot.asm" <<'ASM'
        emulate_spectrum "BATTLE"
        org 0
        ld a,5
        out (0FEh),a
        in a,(0FEh)
        ld b,a
        halt
ASM
"$BATCH" --run-until-stop --max-tstates 10000000 --regs "$WORK/bot.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 0 ] || fail "bot.asm did not stop on its HALT: $(cat "$WORK/err")"
grep -q '^PC=0007 SP=[0-9A-F]* AF=00FF BC=0000 ' "$WORK/out" ||
  fail "register line: $(grep '^PC=' "$WORK/out")"

[ "$failures" -eq 0 ] || exit 1
echo "all passed"
