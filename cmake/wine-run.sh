#!/usr/bin/env bash
# Runs a program of the Windows build under Wine (CTest's emulator for that build):
#   wine-run.sh QT_PREFIX PROGRAM.exe [ARGS...]
# Qt's DLLs and MinGW's runtime come from their folders here, Qt's plugins from QT_PREFIX/plugins. The Wine
# prefix is WINEPREFIX's (one per CI run), else Wine's default.
set -euo pipefail
qt=$1
shift
winpath() { printf 'Z:%s' "${1//\//\\}"; }
export WINEPATH="$(winpath "$qt/bin");$(winpath /usr/lib/gcc/x86_64-w64-mingw32/12-posix);$(winpath /usr/x86_64-w64-mingw32/lib)"
export QT_PLUGIN_PATH=$qt/plugins
export WINEDEBUG=${WINEDEBUG:--all}
exec wine "$@"
