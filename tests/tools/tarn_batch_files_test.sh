#!/bin/sh
# tarn-batch and the files a source names: an include or an import that does
# not read is an error at its line naming the file and the folder searched;
# bytes that wrap past FFFFh on a 48K are warned of.
# Usage: tarn_batch_files_test.sh TARN_BATCH
set -u
BATCH="$1"
WORK=$(mktemp -d)
trap 'chmod -R u+rwx "$WORK"; rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# assemble NAME EXPECTED-STATUS [OPTIONS...]: assembles $WORK/NAME.asm.
assemble() {
  name="$1" status="$2"
  shift 2
  "$BATCH" "$@" "$WORK/$name.asm" >"$WORK/$name.out" 2>&1
  got=$?
  [ $got -eq "$status" ] || { fail "$name exited with $got, not $status"; cat "$WORK/$name.out"; }
}
# has NAME TEXT: the output of NAME holds the line TEXT.
has() { grep -qxF "$2" "$WORK/$1.out" || { fail "$1: no line '$2'"; cat "$WORK/$1.out"; }; }
lacks() { ! grep -qF "$2" "$WORK/$1.out" || { fail "$1: unexpected '$2'"; cat "$WORK/$1.out"; }; }

mkdir "$WORK/lib"
: >"$WORK/empty.asm"
printf ' nop\n include "no_such_file.asm"\n nop\n' >"$WORK/missing.asm"
assemble missing 1
has missing "\"missing.asm\":    2  : File Not Found, looking for \"no_such_file.asm\" in $WORK"
lacks missing "Internal Error"
printf ' nop\n include "lib"\n' >"$WORK/folder.asm"
assemble folder 1
has folder "\"folder.asm\":    2  : File Not Found, \"lib\" in $WORK is a folder"
printf ' nop\n include "lib/none.asm"\n' >"$WORK/sub.asm"
assemble sub 1
has sub "\"sub.asm\":    2  : File Not Found, looking for \"lib/none.asm\" in $WORK"
printf ' org 8000h\n include "empty.asm"\n db 77h\n' >"$WORK/withempty.asm"
assemble withempty 0 --dump 0x8000,1,"$WORK/empty.bin"
[ "$(od -An -tx1 "$WORK/empty.bin" | tr -d ' \n')" = "77" ] || fail "an empty include lost the byte after it"

# Unreadable: permissions do not stop root, so root runs this case as nobody.
printf 'x: db 1\n' >"$WORK/locked.asm"
printf ' nop\n include "locked.asm"\n' >"$WORK/unreadable.asm"
chmod 000 "$WORK/locked.asm"
as_user=""
if [ "$(id -u)" -eq 0 ]; then
  if command -v setpriv >/dev/null 2>&1; then
    chmod 755 "$WORK" && chmod 644 "$WORK/unreadable.asm"
    as_user="setpriv --reuid=65534 --regid=65534 --clear-groups"
  else
    as_user=skip
  fi
fi
if [ "$as_user" = skip ]; then
  echo "skipped: an unreadable include (running as root without setpriv)"
else
  $as_user "$BATCH" "$WORK/unreadable.asm" >"$WORK/unreadable.out" 2>&1
  [ $? -eq 1 ] || fail "unreadable did not exit with 1"
  has unreadable "\"unreadable.asm\":    2  : File Not Found, \"locked.asm\" in $WORK cannot be read"
fi

# The imports name their files too.
printf ' org 8000h\n import_bin "none.bin"\n' >"$WORK/bin.asm"
assemble bin 1
has bin "\"bin.asm\":    2  : File Not Found, looking for \"none.bin\" in $WORK"
printf ' org 8000h\n import_hex "none.hex"\n' >"$WORK/hex.asm"
assemble hex 1
has hex "\"hex.asm\":    2  : File Not Found, looking for \"none.hex\" in $WORK"
printf ' org 8000h\n import_cpm "A:NONE.COM"\n' >"$WORK/cpm.asm"
assemble cpm 1
grep -qF '"cpm.asm":    2  : File Not Found, looking for "A:NONE.COM"' "$WORK/cpm.out" ||
  fail "import_cpm did not name its file"

# Bytes past FFFFh: a warning per statement where the 48K wraps them, the
# bytes where they always went, and nothing for the neighbours.
printf ' org 0FFFEh\n db 1,2,3,4\n' >"$WORK/wrap.asm"
assemble wrap 0 --dump 0,2,"$WORK/low.bin"
has wrap '"wrap.asm":    2  : Warning!  - bytes past FFFFh wrap round to 0000h'
[ "$(od -An -tx1 "$WORK/low.bin" | tr -d ' \n')" = "0304" ] || fail "the wrapped bytes moved"
printf ' org 0FFFCh\n db 1,2,3,4\n' >"$WORK/top.asm"
assemble top 0
lacks top "FFFFh"
assemble wrap 0 --set combMachineType=5
lacks wrap "FFFFh"
printf 'hello' >"$WORK/five.bin"
printf ' import_bin "five.bin",0FFFEh\n' >"$WORK/wrapimport.asm"
assemble wrapimport 0
has wrapimport '"wrapimport.asm":    1  : Warning!  - bytes past FFFFh wrap round to 0000h'

[ $failures -eq 0 ] && echo "tarn-batch files: all cases passed"
exit $failures
