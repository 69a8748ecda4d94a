#!/usr/bin/env bash
# Runs a program of the Windows build under Wine (CTest's emulator for that build):
#   wine-run.sh QT_PREFIX PROGRAM.exe [ARGS...]
# Qt's DLLs and MinGW's runtime come from their folders here. The Wine prefix is WINEPREFIX's (one per CI run),
# else Wine's default.
set -euo pipefail
qt=$1
shift
winpath() { printf 'Z:%s' "${1//\//\\}"; }
export WINEPATH="$(winpath "$qt/bin");$(winpath /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(winpath /usr/x86_64-w64-mingw32/lib)"
export WINEDEBUG=${WINEDEBUG:--all}
# Wine keeps the Unix QT_* variables from Windows programs and hands them WINEQT_* as QT_* instead (as WINEPATH
# becomes PATH): a test's platform (CTest sets QT_QPA_PLATFORM=offscreen) goes that way. Qt finds its plugins
# beside its DLLs.
for v in ${!QT_*}; do
  export "WINE$v=${!v}"
done
# A Qt Test program without a console writes its log to the debugger, which Wine drops: the log goes to a file
# and is printed from there. Output goes through files, never the caller's pipe: a Wine service the program
# wakes (the spooler) would hold that pipe open after the program ends.
out=$(mktemp)
log=$(mktemp)
# The Linux stand-in servers a test starts write their port files under this folder; one that a crashed test
# left running is ended here, by the process id in its file.
ports=$(mktemp -d)
export RZ_SERVER_PORT_DIR
RZ_SERVER_PORT_DIR=$(winpath "$ports")
status=0
if [[ $(basename "$1") == tst_*.exe ]]; then
  wine "$@" -o "$log,txt" </dev/null >"$out" 2>&1 || status=$?
else
  wine "$@" </dev/null >"$out" 2>&1 || status=$?
fi
for f in "$ports"/*/porta; do
  [[ -f $f ]] && read -r _ pid <"$f" || continue
  [[ $(readlink "/proc/$pid/exe" 2>/dev/null) == */standin-* ]] && kill "$pid" 2>/dev/null || true
done
cat "$out" "$log"
rm -rf "$out" "$log" "$ports"
exit "$status"
