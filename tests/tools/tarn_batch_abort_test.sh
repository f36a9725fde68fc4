#!/bin/sh
# tarn-batch and sources that never end or cannot work: an assembly-time loop
# that runs for ever is aborted by SIGTERM, SIGINT or --max-seconds
# ("ABORTED!", exit status 1), and a breakpoint condition that does not
# compile is named on standard error.
# Usage: tarn_batch_abort_test.sh TARN_BATCH
set -u
BATCH="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

printf ' repeat\n until 0\n' >"$WORK/repeat.asm"
printf ' while 1\n wend\n' >"$WORK/while.asm"
printf '[[\nFUNCTION spin() {\n WHILE 1 { }\n RETURN 1 }\n]]\n db spin()\n' >"$WORK/function.asm"

# aborted NAME STATUS WHY: the run ended with STATUS, "ABORTED!" in its log
# and WHY on standard error.
aborted() {
  [ "$2" -eq 1 ] || fail "$1 exited with $2, not 1"
  grep -qxF 'ABORTED!' "$WORK/out" || fail "$1: no ABORTED! in $(tail -3 "$WORK/out")"
  grep -qxF "tarn-batch: $3" "$WORK/err" || fail "$1: standard error $(cat "$WORK/err")"
}

for loop in repeat while function; do
  "$BATCH" --max-seconds 1 "$WORK/$loop.asm" >"$WORK/out" 2>"$WORK/err"
  aborted "$loop --max-seconds" $? "the assembly took longer than --max-seconds 1"
  for sig in TERM INT; do
    # The detailed report's first pass line says the assembly has begun; the
    # log of the run before must not say it for this one.
    rm -f "$WORK/out"
    "$BATCH" --set cbDetailedReports=1 "$WORK/$loop.asm" >"$WORK/out" 2>"$WORK/err" &
    pid=$!
    tries=0
    while ! grep -qxF 'Pass = 1' "$WORK/out" 2>/dev/null && [ $tries -lt 200 ]; do
      sleep 0.05
      tries=$((tries + 1))
    done
    kill -s "$sig" "$pid"
    # Not stopped within ten seconds: the signal went unheard.
    (sleep 10 && kill -s KILL "$pid") >/dev/null 2>&1 &
    watchdog=$!
    wait "$pid"
    status=$?
    kill "$watchdog" 2>/dev/null
    aborted "$loop SIG$sig" $status "interrupted"
  done
done

"$BATCH" --max-seconds 0 "$WORK/while.asm" >"$WORK/out" 2>"$WORK/err" &&
  fail "--max-seconds 0 accepted"
grep -qF -- "--max-seconds needs a number of seconds" "$WORK/err" ||
  fail "--max-seconds 0: $(cat "$WORK/err")"

# A limit that the assembly keeps to changes nothing.
printf ' db 1\n' >"$WORK/quick.asm"
"$BATCH" --max-seconds 5 "$WORK/quick.asm" >"$WORK/out" 2>"$WORK/err" ||
  fail "quick assembly with --max-seconds failed: $(cat "$WORK/out" "$WORK/err")"

# The broken condition is named; the run goes on as in the window, where the
# breakpoint never fires.
cat >"$WORK/badcond.asm" <<'ASM'
        org 100h
start:  ld b,3
again:  djnz again
        jp 0
        tarndatabreakpoint 1, "b = = 3", again
Tarn_PC equ start
ASM
"$BATCH" --set combMachineType=5 --run-until-stop "$WORK/badcond.asm" >"$WORK/out" 2>"$WORK/err" ||
  fail "badcond.asm failed"
printf 'tarn-batch: condition program 1 does not compile: Syntax_Error\n' >"$WORK/want"
cmp -s "$WORK/want" "$WORK/err" || fail "badcond messages: $(cat "$WORK/err")"

[ $failures -eq 0 ] && echo "tarn-batch abort: all cases passed"
exit $failures
