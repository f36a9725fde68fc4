#!/bin/sh
# tarn-batch running what it assembled: the CP/M console on standard output
# and input, the ends of a run, the register line, and the ROM stand-in.
# Usage: tarn_batch_run_test.sh TARN_BATCH
set -u
BATCH="$1"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# Without a ROM folder setting the images are looked for beside the program
# first; the stand-in cases need that folder without the CP/M monitor.
ROMS="$(cd "$(dirname "$BATCH")" && pwd)/roms"
run() { "$BATCH" "$@"; }

# Prints through the console port and returns to the system (address 0).
cat >"$WORK/hello.asm" <<'ASM'
        emulate_spectrum "CPM"
        org 100h
start:  ld hl,msg
again:  ld a,(hl)
        or a
        jr z,done
        out (1),a
        inc hl
        jr again
done:   jp 0
msg:    db "Hello from CP/M",13,10,0
Tarn_PC equ start
Tarn_SP equ 8000h
ASM
run --run-until-stop --regs "$WORK/hello.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 0 ] || fail "hello.asm did not run to its end"
grep -q '^Hello from CP/M' "$WORK/out" || fail "no console text: $(cat "$WORK/out")"
# Every T-state of the program and none of the monitor's: the run ends on
# arriving at 0.
grep -q '^PC=0000 SP=8000 .* IM=00 IFF1=1 IFF2=1 T=842$' "$WORK/out" ||
  fail "register line: $(grep '^PC=' "$WORK/out")"
[ -s "$WORK/err" ] && fail "messages on a clean run: $(cat "$WORK/err")"

# A budget: the run ends after the first instruction that reaches it, and
# the register line starts a line of its own after the console's text.
run --run 100 --regs "$WORK/hello.asm" >"$WORK/out" 2>&1 || fail "--run 100 failed"
[ "$(grep -c '^He$' "$WORK/out")" -eq 1 ] || fail "not two characters by T 100: $(cat "$WORK/out")"
t=$(sed -n 's/^PC=.* T=//p' "$WORK/out")
[ -n "$t" ] && [ "$t" -ge 100 ] && [ "$t" -lt 120 ] || fail "--run 100 stopped at T=$t"

# Standard input feeds the console: upper-cases up to a full stop.
cat >"$WORK/echo.asm" <<'ASM'
        emulate_spectrum "CPM"
        org 100h
start:  in a,(0)
        or a
        jr z,start
        in a,(1)
        cp '.'
        jp z,0
        cp 'a'
        jr c,put
        sub 20h
put:    out (1),a
        jr start
Tarn_PC equ start
ASM
printf 'hello, world.ignored' | run --run-until-stop "$WORK/echo.asm" >"$WORK/out" 2>&1
[ $? -eq 0 ] || fail "echo.asm did not stop at its full stop"
grep -q '^HELLO, WORLD$' "$WORK/out" || fail "echo: $(cat "$WORK/out")"

# Waiting for input that never comes: the cap ends it with status 2.
run --run-until-stop --max-tstates 200000 "$WORK/echo.asm" </dev/null >"$WORK/out" 2>"$WORK/err"
[ $? -eq 2 ] || fail "the cap did not give status 2"
grep -q 'had not stopped after' "$WORK/err" || fail "no message for the cap"

# HALT with interrupts off stops the machine where it is.
printf ' emulate_spectrum "CPM"\n org 200h\nTarn_PC: di\n halt\n' >"$WORK/halt.asm"
run --run-until-stop --regs "$WORK/halt.asm" >"$WORK/out" 2>&1 || fail "halt.asm failed"
grep -q '^PC=0201 .* IFF1=0 IFF2=0 ' "$WORK/out" || fail "halt: $(grep '^PC=' "$WORK/out")"

# A trap stops the run; its message goes to standard error.
printf ' emulate_spectrum "CPM"\n org 200h\nTarn_PC: nop\n import_bin "%s"\n' \
  "$WORK/hello.asm" >"$WORK/trap.asm"
run --set cbEmulateTrapping=1 --run-until-stop --regs "$WORK/trap.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 0 ] || fail "trap.asm failed"
grep -q '^Byte not executable at 0201$' "$WORK/err" || fail "trap message: $(cat "$WORK/err")"
grep -q '^PC=0201 ' "$WORK/out" || fail "trap: $(grep '^PC=' "$WORK/out")"

if [ -e "$ROMS/cpm_monitor.rom" ]; then
  echo "SKIP: the stand-in cases, as $ROMS/cpm_monitor.rom is there"
else
  # Nothing assembled at 0: the monitor's stand-in says what is missing,
  # then waits with interrupts off.
  printf '; nothing but the machine\n' >"$WORK/empty.asm"
  run --set combMachineType=5 --run-until-stop "$WORK/empty.asm" >"$WORK/out" 2>&1 ||
    fail "empty.asm failed"
  grep -q "^ROM image file \"cpm_monitor.rom\" is missing." "$WORK/out" || fail "no stand-in text"
  grep -q "^It belongs at $ROMS/cpm_monitor.rom" "$WORK/out" || fail "no place: $(cat "$WORK/out")"

  # RAW: no image goes in at the power-on, so cell 0 keeps the blank value.
  printf ' emulate_spectrum "CPM", "RAW"\n org 100h\nTarn_PC: di\n halt\n' >"$WORK/raw.asm"
  run --dump 0,3,"$WORK/raw.bin" --run 4 "$WORK/raw.asm" >/dev/null 2>&1 || fail "raw.asm failed"
  run --dump 0,3,"$WORK/rom.bin" --run 4 "$WORK/halt.asm" >/dev/null 2>&1 || fail "halt.asm dump"
  [ "$(od -An -tx1 "$WORK/rom.bin" | tr -d ' \n')" = "212000" ] || fail "no monitor stand-in at 0"
  [ "$(od -An -tx1 "$WORK/raw.bin" | tr -d ' \n')" != "212000" ] || fail "RAW still loaded it"
fi

# A Spectrum program from its start state: a HALT with interrupts off ends
# the run, with PC after the HALT.
printf ' org 8000h\nstart: ld a,2\n out (254),a\n di\n halt\n end start\n' >"$WORK/zx.asm"
for item in 0 2; do
  run --set combMachineType=$item --run-until-stop --regs "$WORK/zx.asm" >"$WORK/out" 2>"$WORK/err" ||
    fail "zx.asm on item $item: $(cat "$WORK/err")"
  grep -q '^PC=8006 .* IFF1=0 IFF2=0 ' "$WORK/out" ||
    fail "zx.asm on item $item: $(grep '^PC=' "$WORK/out")"
done

# Bad requests: a clear message and status 1.
run --run "$WORK/hello.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] || fail "--run without a number did not exit with 1"
printf ' nop\n' >"$WORK/nomachine.asm"
run --run 100 "$WORK/nomachine.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] || fail "a run without a machine did not exit with 1"
grep -q 'no machine to run' "$WORK/err" || fail "no message for a missing machine"

[ $failures -eq 0 ] && echo "tarn-batch runs: all cases passed"
exit $failures
