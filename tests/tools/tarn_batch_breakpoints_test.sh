#!/bin/sh
# tarn-batch with the source's debugging directives: condition programs on
# execution breakpoints, a write breakpoint, the stopwatches and a trap, on
# the CP/M machine. The stop messages come on standard error, exactly as the
# window's message line shows them.
# Usage: tarn_batch_breakpoints_test.sh TARN_BATCH
set -u
BATCH="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
run() { "$BATCH" --set combMachineType=5 "$@"; }
# Standard error must hold exactly these lines (none without arguments).
expect_err() {
  : >"$WORK/want"
  [ $# -gt 0 ] && printf '%s\n' "$@" >"$WORK/want"
  cmp -s "$WORK/want" "$WORK/err" || fail "$name messages: $(cat "$WORK/err")"
}

# A condition on the loop's head, naming a symbol of the source: the program
# prints when it fires and stops before the instruction, with B at the value.
name=condition
cat >"$WORK/cond.asm" <<'ASM'
        org 100h
start:  ld b,10
        ld hl,0
again:  inc hl
        djnz again
        jp 0
stopat  equ 3
        tarndatabreakpoint 1, "tarnprint(b = stopat, 77, b), b = stopat", again
Tarn_PC equ start
Tarn_SP equ 8000h
ASM
run --run-until-stop --regs "$WORK/cond.asm" >"$WORK/out" 2>"$WORK/err" || fail "cond.asm failed"
expect_err '77 3' '"cond.asm":    4 : breakpoint!'
grep -q '^PC=0105 SP=8000 AF=FFFF BC=0300 DE=0000 HL=0007 ' "$WORK/out" ||
  fail "condition registers: $(grep '^PC=' "$WORK/out")"

# With "Enable Data Breakpoints" cleared the program is not compiled, so the
# loop runs out and the program returns to the system.
run --set cbEnableDataBreakpoints=0 --run-until-stop --regs "$WORK/cond.asm" \
  >"$WORK/out" 2>"$WORK/err" || fail "cond.asm without data breakpoints failed"
[ -s "$WORK/err" ] && fail "disabled condition still spoke: $(cat "$WORK/err")"
grep -q '^PC=0000 .* BC=0000 DE=0000 HL=000A ' "$WORK/out" ||
  fail "disabled condition: $(grep '^PC=' "$WORK/out")"

# An address with a length covers that many cells: bytes jumped over never
# fire, the first one executed does.
name=length
cat >"$WORK/range.asm" <<'ASM'
        org 100h
start:  jr over
        db 0,0,0
over:   nop
        jp 0
        tarndatabreakpoint 2, "1", start+2, 4
Tarn_PC equ start
ASM
run --run-until-stop --regs "$WORK/range.asm" >"$WORK/out" 2>"$WORK/err" || fail "range.asm failed"
expect_err '"range.asm":    4 : breakpoint!'
grep -q '^PC=0105 ' "$WORK/out" || fail "length: $(grep '^PC=' "$WORK/out")"

# Program 11 on every store: the store of 42 completes, then the machine
# stops with the position of the storing instruction.
name=write
cat >"$WORK/write.asm" <<'ASM'
        org 100h
start:  ld hl,buf
        ld (hl),1
        inc hl
        ld (hl),42
        inc hl
        ld (hl),3
        jp 0
buf:    ds 4
        tarndatabreakpoint 11, "data = 42 land addr = buf + 1"
Tarn_PC equ start
Tarn_SP equ 8000h
ASM
run --run-until-stop --regs "$WORK/write.asm" >"$WORK/out" 2>"$WORK/err" || fail "write.asm failed"
expect_err '"write.asm":    5 : write breakpoint!'
grep -q '^PC=0108 .* HL=010F ' "$WORK/out" || fail "write: $(grep '^PC=' "$WORK/out")"

# Stopwatch 1 around a delay loop run twice (4 + 13 x 1 + 8 = 25 and
# 4 + 13 x 4 + 8 = 64 T-states), stopwatch 2 around both calls. Stopwatch 2
# starts at T 4 while stopwatch 1 has never started, so the distance between
# them is its start. A condition that never fires shares the start cell of
# stopwatch 1 and leaves its bit alone.
name=timers
cat >"$WORK/timers.asm" <<'ASM'
        org 100h
start:  di
        tarntimerstart 2
        ld c,2
        call timed
        ld c,5
        call timed
        tarntimerstop 2
        halt
timed:  tarntimerstart 1
        ld b,c
w:      djnz w
        tarntimerstop 1
        ret
        tarndatabreakpoint 4, "0", timed
Tarn_PC equ start
Tarn_SP equ 8000h
ASM
run --run-until-stop --timers "$WORK/timers.asm" >"$WORK/out" 2>"$WORK/err" ||
  fail "timers.asm failed"
expect_err
grep -q '^Timer1: Period=64 Min=25 Max=64 Running=0$' "$WORK/out" ||
  fail "stopwatch 1: $(grep '^Timer1:' "$WORK/out")"
grep -q '^Timer2: Period=157 Min=157 Max=157 Running=0$' "$WORK/out" ||
  fail "stopwatch 2: $(grep '^Timer2:' "$WORK/out")"
grep -q '^Timer1ToTimer2=4$' "$WORK/out" || fail "distance: $(grep '^Timer1To' "$WORK/out")"

# A store into a read-only table with "Trap on error": the store completes,
# the message follows the position's colon directly.
name=trap
cat >"$WORK/trap.asm" <<'ASM'
        org 100h
start:  ld a,7
        ld (table+1),a
        jp 0
table:  db 1,2,3
        mem_ro table,3
Tarn_PC equ start
Tarn_SP equ 8000h
ASM
run --set cbEmulateTrapping=1 --run-until-stop --regs "$WORK/trap.asm" >"$WORK/out" 2>"$WORK/err" ||
  fail "trap.asm failed"
expect_err '"trap.asm":    3 :Illegal write to 0109'
grep -q '^PC=0105 SP=8000 AF=07' "$WORK/out" || fail "trap: $(grep '^PC=' "$WORK/out")"
# Without trapping the same store goes through unremarked.
run --run-until-stop "$WORK/trap.asm" >"$WORK/out" 2>"$WORK/err" || fail "trap.asm untrapped"
expect_err

[ $failures -eq 0 ] && echo "tarn-batch breakpoints: all cases passed"
exit $failures
