#!/bin/sh
# tarn-batch running Spectrum programs from each model's start state: a
# program that ends with RET returns to BASIC, and the run ends there.
# Usage: tarn_batch_spectrum_test.sh TARN_BATCH
set -u
BATCH="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf ' org 8000h\nstart: ld a,2\n out (254),a\n ld bc,1234h\n ret\n end start\n' >"$WORK/ret.asm"
# 48K, 128K, +2, +3: the RET lands on STACK-BC (2D2B) with SP two above
# where the start state left it.
for case in 0:FF42 2:FF40 4:FF40 16:FF3E; do
  item=${case%%:*}
  sp=${case#*:}
  "$BATCH" --set combMachineType=$item --run-until-stop --max-tstates 2000000 --regs \
    "$WORK/ret.asm" >"$WORK/out" 2>"$WORK/err"
  status=$?
  [ $status -eq 0 ] || fail "ret.asm on item $item: status $status: $(cat "$WORK/err")"
  grep -q "^PC=2D2B SP=$sp .*BC=1234" "$WORK/out" ||
    fail "ret.asm on item $item did not return to BASIC: $(grep '^PC=' "$WORK/out")"
done

[ $failures -eq 0 ] && echo "tarn-batch Spectrum programs: all cases passed"
exit $failures
