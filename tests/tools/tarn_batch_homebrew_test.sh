#!/bin/sh
# tarn-batch running the homebrew machines: the Ostrel's terminal port on
# standard output, the Nubrin's screen written by --screen.
# Usage: tarn_batch_homebrew_test.sh TARN_BATCH
set -u
BATCH="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cat >"$WORK/ostrel.asm" <<'ASM'
        emulate_spectrum "OSTREL"
        org 8000h
start:  ld hl,msg
again:  ld a,(hl)
        or a
        jr z,done
        out (1),a
        inc hl
        jr again
done:   halt
msg:    db "Hello from the Ostrel",10,0
Tarn_PC equ start
ASM
"$BATCH" --run-until-stop "$WORK/ostrel.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 0 ] || fail "ostrel.asm did not run to its end: $(cat "$WORK/err")"
grep -q '^Hello from the Ostrel$' "$WORK/out" || fail "no terminal text: $(cat "$WORK/out")"
"$BATCH" --run 1000 --screen "$WORK/o.png" "$WORK/ostrel.asm" >/dev/null 2>"$WORK/err" &&
  fail "--screen on the Ostrel succeeded"
grep -q 'no screen to write' "$WORK/err" || fail "--screen on the Ostrel: $(cat "$WORK/err")"

# A palette, one character and a display list of one run per pixel line.
cat >"$WORK/nubrin.asm" <<'ASM'
        emulate_spectrum "NUBRIN"
        org 0
start:  ld sp,0F000h
        xor a
        out (0E3h),a
        out (0E4h),a
        ld a,07h                ; entry 0: blue
        out (0E5h),a
        xor a
        out (0E5h),a
        ld a,01h                ; character 1, row 0: all set
        out (0E0h),a
        ld a,0FFh
        out (0E2h),a
        ld a,0F0h
        out (0E5h),a            ; entry 1 low byte
        ld hl,list
        ld a,l
        out (0F8h),a
        ld a,h
        out (0F9h),a
        xor a
        out (0FAh),a
wait:   halt
list:   db 00h,00h
        dw text
        db 0
        dw 800
        db 0C0h
text:   db 1,00h,0,0
Tarn_PC equ start
ASM
"$BATCH" --run 2000000 --screen "$WORK/n.png" "$WORK/nubrin.asm" >/dev/null 2>"$WORK/err"
[ $? -eq 0 ] || fail "nubrin.asm: $(cat "$WORK/err")"
[ -s "$WORK/n.png" ] || fail "no screen picture"
# PNG signature, then the header's width 800 and height 600.
head=$(od -A n -t x1 -N 24 "$WORK/n.png" | tr -d ' \n')
[ "$head" = "89504e470d0a1a0a0000000d494844520000032000000258" ] || fail "picture header: $head"
"$BATCH" --screen "$WORK/x.png" "$WORK/nubrin.asm" >/dev/null 2>&1 && fail "--screen without a run"

[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
