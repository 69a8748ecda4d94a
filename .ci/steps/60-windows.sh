#!/usr/bin/env bash
# The Windows build: scripts/windows cross-builds the client, Renovex and the tests and makes the installer (Qt
# for MinGW from RZ_QT_MINGW, the archive in ../shared/windows/, or the Qt scripts/windows built on this machine
# earlier; the step fails when there is none); the tests run under Wine (one prefix for the whole step); a
# text-mode job goes through Wine's spooler to a CUPS queue (tests/windows/print_wine.sh); the packages are
# checked under Wine (tests/windows/installer_wine.sh); then the installed client logs in and
# authorizes against the Linux stand-in data server on Xvfb; told of a new version it starts the installed
# Renovex.exe, which replaces the program file from the Linux stand-in update server (tests/windows/e2e_wine.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
started=$(date +%s)
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true

qt_name=qt-6.4.2-mingw-x86_64
if [[ -z ${RZ_QT_MINGW:-} && ! -f ../shared/windows/$qt_name.tar.xz &&
      ! -f $HOME/.cache/rodarezuror/$qt_name/lib/cmake/Qt6/Qt6Config.cmake ]]; then
  echo "60-windows: FAILED: no Qt for MinGW: set RZ_QT_MINGW, put $qt_name.tar.xz in ../shared/windows/, or run" >&2
  echo "60-windows: 'bash scripts/windows --qt-only' once (about an hour) to build it into ~/.cache/rodarezuror/" >&2
  exit 1
fi
bash scripts/windows
# The Linux build's stand-in servers, for the tests under Wine and the end-to-end run.
cmake --build build --target standin-dataserver standin-updateserver standin-tlsrelay

WINEPREFIX=$(mktemp -d /tmp/rz-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
# One Wine session for the whole step, started away from CTest's pipes: Wine's own services (spooler, device
# manager) live as long as the session, and would otherwise hold a test's output open until its time-out.
wineserver -p </dev/null >/dev/null 2>&1
wineboot -i </dev/null >/dev/null 2>&1

echo "60-windows: tests under Wine"
ctest --preset windows

echo "60-windows: printing through Wine's spooler"
bash tests/windows/print_wine.sh build-windows

echo "60-windows: packages"
version=$(sed -n 's/^project(Rodarezuror VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
# The programs' imports and resources, the installer's options, exit codes, upgrade and uninstall, the MSI and
# the .zip; leaves the client installed in C:\Rodarezuror.
bash tests/windows/installer_wine.sh build-windows "$version"
install=$WINEPREFIX/drive_c/Rodarezuror

echo "60-windows: end to end under Wine"
# A new session on the end-to-end run's display: the first one started without a display.
wineserver -k >/dev/null 2>&1 || true
wineserver -w
RZ_BIN_DIR=$root/build/bin RZ_WINDOWS_BIN_DIR=$root/build-windows/bin bash tests/windows/e2e_wine.sh "$install"

echo "60-windows: silent uninstall"
# A program of the end-to-end run whose window is gone may still be ending, its files still in use; the
# uninstaller would leave those.
timeout 60 wineserver -w || true
wine "$install/Desinstalar.exe" /S
# The uninstaller copies itself away and returns at once: wait for the programs to go.
for _ in $(seq 1 150); do
  [[ -e $install/Rodarezuror.exe || -e $install/Qt6Core.dll || -d $install/plugins ]] || break
  sleep 0.2
done
[[ ! -e $install/Rodarezuror.exe && ! -e $install/Qt6Core.dll && ! -d $install/plugins ]] ||
  { echo "60-windows: FAILED: the uninstaller left the programs" >&2; exit 1; }
[[ -f $install/Rodarezuror.ini && -f $install/Config_System.ini ]] ||
  { echo "60-windows: FAILED: the uninstaller removed the settings" >&2; exit 1; }

for p in build-windows/Rodarezuror-"$version"{-setup.exe,.msi,.zip}; do
  echo "60-windows: $(basename "$p") $(stat -c %s "$p") bytes"
done
echo "60-windows: passed in $(($(date +%s) - started)) s"
