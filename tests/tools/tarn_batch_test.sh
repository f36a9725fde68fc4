#!/bin/sh
# tarn-batch end to end: exit codes, error output and the image dump.
# Usage: tarn_batch_test.sh TARN_BATCH REPO_DIR
set -u
BATCH="$1"
REPO="$2"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A good source: exit 0 and the bytes of the program in the dump.
if ! "$BATCH" --dump 0x8000,17,"$WORK/hello.bin" "$REPO/examples/hello.asm" >"$WORK/out" 2>&1; then
  fail "hello.asm did not assemble"; cat "$WORK/out"
fi
got=$(od -An -tx1 -v "$WORK/hello.bin" 2>/dev/null | tr -d ' \n')
[ "$got" = "3e02cd01162111807eb72804d72318f8c9" ] || fail "hello.asm bytes were '$got'"

# A syntax error: exit 1 and the error with its position on stdout.
printf ' nop\nfoo bar baz\n' >"$WORK/bad.asm"
"$BATCH" "$WORK/bad.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] || fail "bad.asm did not exit with 1"
grep -q '"bad.asm":    2  : Syntax Error' "$WORK/out" || fail "no syntax error line"

# Every pass reported when the window setting is on.
printf ' nop\n' >"$WORK/ok.asm"
"$BATCH" --set cbReportEveryPass=1 "$WORK/ok.asm" >"$WORK/out" 2>&1 || fail "ok.asm failed"
[ "$(grep -c '^nErrors = 0 nRedef = 0 nUndef = 0$' "$WORK/out")" -eq 2 ] || fail "not two count lines"

# Bad input: a clear message and exit 1, never a crash.
"$BATCH" "$WORK/missing.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] || fail "missing source did not exit with 1"
grep -q 'cannot find' "$WORK/err" || fail "no message for a missing source"
printf 'ab\000cd' >"$WORK/binary.asm"
"$BATCH" "$WORK/binary.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] || fail "binary source did not exit with 1"
grep -q 'not a text file' "$WORK/err" || fail "no message for a binary source"
"$BATCH" "$WORK" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] || fail "a folder as source did not exit with 1"
"$BATCH" --set noSuchControl=1 "$WORK/ok.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] || fail "unknown control did not exit with 1"
"$BATCH" --dump 0x8000 "$WORK/ok.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] || fail "malformed dump did not exit with 1"
"$BATCH" --stimulus "$WORK/no-such-stimulus" "$WORK/ok.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] || fail "missing stimulus file did not exit with 1"
grep -q 'cannot read the stimulus file' "$WORK/err" || fail "no message for a missing stimulus"

# A stimulus file loads; a line the replay would stop at is named.
printf 'F 2\nP 70000,7,1\nR 80000,7,1\nZ stop\n' >"$WORK/keys.txt"
"$BATCH" --stimulus "$WORK/keys.txt" "$WORK/ok.asm" >"$WORK/out" 2>"$WORK/err" ||
  fail "a stimulus file failed the run"
grep -q 'stops at line 4 .*"Z stop"' "$WORK/err" || fail "the stopping stimulus line was not named"

# Tapes: loaded and reported, exported as WAV, broken ones with a message.
{ printf '\023\000\000\003hello     \003\000\000\200\000\200\000'
  printf '\005\000\377\001\002\003\000'; } >"$WORK/t.tap"
"$BATCH" --tape "$WORK/t.tap" >"$WORK/out" 2>"$WORK/err" || fail "--tape did not load t.tap"
grep -q '^tape ".*t.tap": TAP, 28 bytes, 2 blocks, ' "$WORK/out" || fail "no tape report"
"$BATCH" --tape "$WORK/t.tap" --wav "$WORK/t.wav" --dirty >"$WORK/out" 2>&1 || fail "--wav failed"
[ "$(head -c 4 "$WORK/t.wav" 2>/dev/null)" = RIFF ] || fail "no RIFF file from --wav"
"$BATCH" --tape "$WORK/none.tap" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] || fail "a missing tape did not exit with 1"
grep -q 'no tape file' "$WORK/err" || fail "no message for a missing tape"
"$BATCH" --wav "$WORK/x.wav" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] || fail "--wav without --tape did not exit with 1"
head -c 2500000 /dev/urandom >"$WORK/junk.tap"
"$BATCH" --tape "$WORK/junk.tap" >"$WORK/out" 2>"$WORK/err" || fail "a junk tape did not load"
grep -q 'only its start is read' "$WORK/err" || fail "no message for an oversized tape"

# Kavra over the assembled image, and over a binary its definition loads.
printf 'o8000\nl8000 hello\ni0C\n' >"$WORK/hello.def"
"$BATCH" --kavra "$WORK/hello.def" "$REPO/examples/hello.asm" >"$WORK/out" 2>&1 || fail "kavra run failed"
grep -q '^hello  *ld a,' "$WORK/out" || fail "kavra did not disassemble hello.asm"
printf '\076\001\311' >"$WORK/prog.bin"
printf 'o100\nf%s\ni3\n' "$WORK/prog.bin" >"$WORK/load.def"
"$BATCH" --set cbDefaultToHex=0 --kavra "$WORK/load.def" >"$WORK/out" 2>&1 || fail "kavra load failed"
grep -q '^  *ld a,1  *;' "$WORK/out" || fail "kavra did not disassemble the loaded binary"
printf 'o100\nQ\n' >"$WORK/badk.def"
"$BATCH" --kavra "$WORK/badk.def" >"$WORK/out" 2>&1
[ $? -eq 1 ] || fail "a bad definition did not exit with 1"
grep -q "Didn't understand this : Q" "$WORK/out" || fail "no message for a bad definition"

# A dump that cannot be written whole (a file size limit, as a full disk)
# leaves the old file of its name as it was, and no other file.
printf ' org $8000\n ds $3000,$55\n' >"$WORK/big.asm"
printf 'good' >"$WORK/dump.bin"
(trap '' XFSZ; ulimit -f 4; "$BATCH" --dump 0x8000,0x3000,"$WORK/dump.bin" "$WORK/big.asm") \
  >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] || fail "a dump that cannot be written did not exit with 1"
grep -q 'cannot write' "$WORK/err" || fail "no message for a dump that cannot be written"
[ "$(cat "$WORK/dump.bin")" = "good" ] || fail "a failed dump changed the old file"
[ -z "$(ls -A "$WORK" | grep tarn-new)" ] || fail "a failed dump left a file behind"

# The Spectrum's screen: the 6,912 bytes, or the picture with its border.
printf ' org 0x4000\n ds 6144, 0x55\n ds 768, 0x47\n' >"$WORK/scr.asm"
"$BATCH" --set combMachineType=0 --screen "$WORK/s.scr" "$WORK/scr.asm" >"$WORK/out" 2>&1 ||
  fail "--screen .scr failed"
[ "$(wc -c <"$WORK/s.scr" 2>/dev/null)" -eq 6912 ] || fail "the .scr is not 6,912 bytes"
[ "$(od -An -tx1 -j 6143 -N 2 "$WORK/s.scr" | tr -d ' ')" = 5547 ] || fail "wrong .scr bytes"
"$BATCH" --set combMachineType=0 --screen "$WORK/s.png" "$WORK/scr.asm" >"$WORK/out" 2>&1 ||
  fail "--screen .png failed"
[ "$(od -An -c -j 1 -N 3 "$WORK/s.png" 2>/dev/null | tr -d ' ')" = PNG ] || fail "no PNG file"
# A picture read through the picture module: a 256 x 192 bitmap of
# 256 colours, every pixel colour 1, as a NEX file's loading screen.
{
  printf 'BM\066\304\000\000\000\000\000\000\066\004\000\000\050\000\000\000'
  printf '\000\001\000\000\300\000\000\000\001\000\010\000\000\000\000\000'
  printf '\000\300\000\000'
  head -c 16 /dev/zero
  head -c 1024 /dev/zero
  head -c 49152 /dev/zero | tr '\000' '\001'
} >"$WORK/title.bmp"
printf ' org $C000\n ret\n output_nex "%s",$FF00,$C000\n output_nex_screen "%s","%s",1,7\n' \
  "$WORK/t.nex" "$WORK/t.nex" "$WORK/title.bmp" >"$WORK/nex.asm"
"$BATCH" "$WORK/nex.asm" >"$WORK/out" 2>&1 || fail "a NEX with a picture screen failed"
[ "$(wc -c <"$WORK/t.nex" 2>/dev/null)" -eq $((512 + 512 + 49152 + 16384)) ] ||
  fail "the NEX file lacks the picture screen"
[ "$(od -An -tx1 -j 1024 -N 2 "$WORK/t.nex" | tr -d ' ')" = 0101 ] || fail "wrong picture pixels"
"$BATCH" --set combMachineType=0 --screen "$WORK/s.gif" "$WORK/scr.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] || fail "--screen .gif did not exit with 1"
grep -q 'ending in .png or .scr' "$WORK/err" || fail "no message for a bad screen name"
"$BATCH" --set combMachineType=5 --screen "$WORK/c.scr" "$WORK/scr.asm" >"$WORK/out" 2>"$WORK/err"
[ $? -eq 1 ] || fail "--screen on CP/M did not exit with 1"
grep -q 'needs a Spectrum' "$WORK/err" || fail "no message for a screen without a Spectrum"

[ $failures -eq 0 ] && echo "tarn-batch: all cases passed"
exit $failures
