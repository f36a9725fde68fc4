#!/bin/sh
# An instruction exerciser (zexdoc: documented flags, zexall: all flags)
# through tarn-batch on the CP/M machine: a few lines of ours at 0 and 5
# answer the console calls it makes, the program comes in with IMPORT_BIN,
# and the run ends when it returns to the system.
# Slow: about a minute in Release.
# Usage: tarn_batch_zex_test.sh TARN_BATCH SHARED_DIR [zexdoc|zexall]
set -u
BATCH="$1"
NAME="${3:-zexdoc}"
ZEX="$2/testdata/zex/$NAME.com"
if [ ! -f "$ZEX" ]; then
  if [ "${CI:-}" = "true" ]; then echo "FAIL: missing test data $ZEX"; exit 1; fi
  echo "SKIP: test data not present: $ZEX"
  exit 77
fi
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cat >"$WORK/$NAME.asm" <<ASM
        emulate_spectrum "CPM"
        org 0
        di                      ; the warm start: back to the system
        halt
        org 5
        jp bdos                 ; its address also tells where memory ends

        org 0FF00h
bdos:   ld a,c                  ; C = 2: print E; C = 9: print from DE up to '\$'
        cp 2
        jr z,char
        cp 9
        jr z,string
        ret
char:   ld a,e
        out (1),a
        ret
string: ld a,(de)
        cp '\$'
        ret z
        out (1),a
        inc de
        jr string

        import_bin "$ZEX", 100h
Tarn_PC equ 100h
ASM

start=$(date +%s)
"$BATCH" --run-until-stop --max-tstates 80000000000 --regs "$WORK/$NAME.asm" \
  >"$WORK/out" 2>"$WORK/err" </dev/null
rc=$?
took=$(( $(date +%s) - start ))
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
[ $rc -eq 0 ] || fail "tarn-batch exited with $rc"
grep -q ERROR "$WORK/out" && fail "a group reported ERROR"
oks=$(grep -c 'OK' "$WORK/out")
[ "$oks" -eq 67 ] || fail "$oks groups passed, not 67"
# The last console line, before the register line.
last=$(tr '\r' '\n' <"$WORK/out" | grep -v '^$' | grep -v '^PC=' | tail -n 1)
[ "$last" = "Tests complete" ] || fail "the output ends with '$last'"
grep -q '^PC=0000 ' "$WORK/out" || fail "the program did not return to the system"
if [ $failures -ne 0 ]; then
  cat "$WORK/out" "$WORK/err"
  exit 1
fi
echo "$NAME through tarn-batch: all 67 groups passed in ${took} s ($(sed -n 's/.* T=//p' "$WORK/out") T-states)"
