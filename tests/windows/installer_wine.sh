#!/usr/bin/env bash
# The Windows packages as a network's IT meets them, under Wine: what the programs import and carry, the NSIS
# installer's options, exit codes, upgrade and uninstall, the MSI under msiexec, the portable .zip. Leaves the
# client installed in C:\Rodarezuror for the end-to-end run.
#   installer_wine.sh BUILD_DIR VERSION
# Needs WINEPREFIX (a prefix of its own, booted) and the build's packages (scripts/windows).
set -euo pipefail
: "${WINEPREFIX:?}"
build=$1 version=$2
setup=$build/Rodarezuror-$version-setup.exe
msi=$build/Rodarezuror-$version.msi
zip=$build/Rodarezuror-$version.zip
stage=$build/stage
drive=$WINEPREFIX/drive_c
export WINEDEBUG=-all
uninst_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Rodarezuror'
failures=0
fail() {
  echo "installer_wine: FAILED: $*" >&2
  failures=$((failures + 1))
}
# run CMD...: the command's exit code, its output dropped.
run() {
  local rc=0
  "$@" </dev/null >/dev/null 2>&1 || rc=$?
  echo "$rc"
}
# ini_value FILE SECTION KEY: the value, CR dropped.
ini_value() {
  awk -v s="[$2]" -v k="$3" 'BEGIN { IGNORECASE = 1 } { sub(/\r$/, "") }
    /^\[/ { in_s = (tolower($0) == tolower(s)); next }
    in_s && index($0, "=") { n = substr($0, 1, index($0, "=") - 1); if (tolower(n) == tolower(k)) { print substr($0, index($0, "=") + 1); exit } }' "$1"
}
expect_ini() {
  local got
  got=$(ini_value "$1" "$2" "$3")
  [[ $got == "$4" ]] || fail "$(basename "$1") [$2] $3 is '$got', expected '$4' ($5)"
}
reg_value() {
  wine reg query "$uninst_key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v n="$1" '$1 == n { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

# Wine 8.0 answers as Windows 7 by default; the installer wants Windows 10 version 1809 or later.
win_version() { wine winecfg -v "$1" </dev/null >/dev/null 2>&1; }
win_version win10

echo "installer_wine: what the programs import and carry"
# Windows' own DLLs: what a Windows 10 desk has in System32.
system_dlls=" advapi32.dll authz.dll bcrypt.dll comctl32.dll comdlg32.dll crypt32.dll d3d11.dll d3d9.dll \
dwmapi.dll dwrite.dll dxgi.dll gdi32.dll imm32.dll iphlpapi.dll kernel32.dll mpr.dll msvcrt.dll ncrypt.dll \
netapi32.dll ntdll.dll ole32.dll oleaut32.dll rpcrt4.dll secur32.dll setupapi.dll shcore.dll shell32.dll \
shlwapi.dll user32.dll userenv.dll uxtheme.dll version.dll winmm.dll winspool.drv wtsapi32.dll ws2_32.dll \
dnsapi.dll mapi32.dll psapi.dll winhttp.dll "
shipped=" $(find "$stage" -iname '*.dll' -printf '%f\n' | tr 'A-Z' 'a-z' | tr '\n' ' ') "
while IFS= read -r -d '' f; do
  for dll in $(x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z'); do
    [[ $dll == api-ms-win-* || $system_dlls == *" $dll "* || $shipped == *" $dll "* ]] ||
      fail "${f#"$stage"/} imports $dll, neither shipped nor Windows' own"
  done
done < <(find "$stage" \( -iname '*.exe' -o -iname '*.dll' \) -print0)
for program in Rodarezuror.exe Renovex.exe; do
  headers=$(x86_64-w64-mingw32-objdump -p "$stage/$program")
  imports=$(sed -n 's/^\tDLL Name: //p' <<<"$headers")
  grep -qiE 'libstdc|libgcc|libwinpthread' <<<"$imports" && fail "$program imports the MinGW runtime: $imports"
  grep -q '^Subsystem.*(Windows GUI)' <<<"$headers" || fail "$program is not a Windows GUI program"
  # Icon, manifest and version resources, and the version's strings.
  rc=$(x86_64-w64-mingw32-windres -i "$stage/$program" -O rc 2>/dev/null || true)
  grep -q 'RT_GROUP_ICON' <<<"$rc" || fail "$program carries no icon"
  grep -q 'VALUE "ProductVersion", "'"$version"'' <<<"$rc" || fail "$program has no version resource $version"
  grep -q 'VALUE "CompanyName", "Rodarezuror"' <<<"$rc" || fail "$program has no company in its version"
  grep -q 'RT_MANIFEST' <<<"$rc" || fail "$program carries no manifest"
done

echo "installer_wine: options refused, nothing installed"
while IFS='|' read -r option expected; do
  rm -rf "$drive/Recusado"
  rc=$(run wine "$setup" /S "$option" '/D=C:\Recusado')
  [[ $rc == "$expected" ]] || fail "setup $option: exit code $rc, expected $expected"
  [[ ! -e $drive/Recusado ]] || fail "setup $option: installed something"
done <<'ROWS'
/PORTA=0|2
/PORTA=65536|2
/PORTA=80a|2
/PORTA=|2
/SERVIDOR=|2
/SERVIDOR=a;b|2
/PROTOCOLO=ftp|2
/PROTOCOLO=|2
/ATUALIZACAO=|2
/ATUALIZACAO=host:0|2
/ATUALIZACAO=:2038|2
/CHAVE=|2
/CHAVE=abc|2
/CHAVE=ab$d|2
/CHAVE=a===|2
ROWS

echo "installer_wine: a folder that cannot be written"
# Root writes everywhere a folder's permissions reach; /proc/sys takes no new file from anyone.
ln -sfn /proc/sys "$WINEPREFIX/dosdevices/r:"
rc=$(run wine "$setup" /S '/D=R:\kernel')
rm -f "$WINEPREFIX/dosdevices/r:"
[[ $rc == 5 ]] || fail "setup into a folder that cannot be written: exit code $rc, expected 5"

echo "installer_wine: Windows older than 10 version 1809"
win_version win81
rc=$(run wine "$setup" /S '/D=C:\Recusado')
win_version win10
[[ $rc == 4 ]] || fail "setup on Windows 8.1: exit code $rc, expected 4"
[[ ! -e $drive/Recusado ]] || fail "setup on Windows 8.1 installed something"

echo "installer_wine: silent install with the network's servers"
install=$drive/Rodarezuror
rc=$(run wine "$setup" /S /SERVIDOR=10.1.2.3 /PORTA=8443 /PROTOCOLO=https /ATUALIZACAO=10.1.2.4 \
  /CHAVE=QUJDRA== '/D=C:\Rodarezuror')
[[ $rc == 0 ]] || fail "setup with options: exit code $rc"
for f in Rodarezuror.exe Renovex.exe Desinstalar.exe Arquivos.lst Rodarezuror.ini Config_System.ini \
         $(cd "$stage" && find . -type f -printf '%P\n'); do
  [[ -f $install/$f ]] || fail "$f not installed"
done
for f in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
  [[ -f $install/$f ]] || fail "$f (for the Qt DLLs) not installed"
done
expect_ini "$install/Rodarezuror.ini" Servidor Host 10.1.2.3 "/SERVIDOR"
expect_ini "$install/Rodarezuror.ini" Servidor Porta 8443 "/PORTA"
expect_ini "$install/Rodarezuror.ini" Servidor Protocolo https "/PROTOCOLO"
expect_ini "$install/Rodarezuror.ini" Cartao Prefixo 636019 "the template's other keys"
expect_ini "$install/Config_System.ini" Configuracao servidor 10.1.2.4 "/ATUALIZACAO"
expect_ini "$install/Config_System.ini" Configuracao porta 2038 "/ATUALIZACAO without a port"
expect_ini "$install/Config_System.ini" Configuracao chave QUJDRA== "/CHAVE"
expect_ini "$install/Config_System.ini" Configuracao sistema Rodarezuror.exe "the template's other keys"
[[ $(reg_value Publisher) == Rodarezuror ]] || fail "uninstall entry: Publisher '$(reg_value Publisher)'"
[[ $(reg_value EstimatedSize) == 0x* && $(($(reg_value EstimatedSize))) -gt 1000 ]] ||
  fail "uninstall entry: EstimatedSize '$(reg_value EstimatedSize)'"
[[ $(reg_value DisplayIcon) == 'C:\Rodarezuror\Rodarezuror.exe,0' ]] ||
  fail "uninstall entry: DisplayIcon '$(reg_value DisplayIcon)'"
[[ -n $(find "$drive/users" -path '*Start Menu/Programs/Rodarezuror/Rodarezuror.lnk') ]] || fail "no Start-menu shortcut"
[[ $(wine "$install/Rodarezuror.exe" --version 2>/dev/null | tr -d '\r') == "Rodarezuror $version" ]] ||
  fail "Rodarezuror.exe --version"

echo "installer_wine: upgrade"
# The operator's own keys and files, and a file an earlier version shipped that this one does not.
printf '[Servidor]\r\nHost=servidor.rede\r\nPorta=541\r\nCertificadoCA=rede.pem\r\n[Cartao]\r\nPrefixo=636020\r\n' \
  >"$install/Rodarezuror.ini"
printf '[Configuracao]\r\nsistema=Rodarezuror.exe\r\nservidor=atualiza.rede\r\nporta=2039\r\n' >"$install/Config_System.ini"
printf 'x' >"$install/Relatorios.ini"
printf 'x' >"$install/antiga.dll"
printf 'antiga.dll\r\n' >>"$install/Arquivos.lst"
printf 'x' >"$install/operador.txt"
rc=$(run wine "$setup" /S /SERVIDOR=novo.rede '/D=C:\Rodarezuror')
[[ $rc == 0 ]] || fail "upgrade: exit code $rc"
expect_ini "$install/Rodarezuror.ini" Servidor Host novo.rede "upgrade with /SERVIDOR"
expect_ini "$install/Rodarezuror.ini" Servidor Porta 541 "upgrade without /PORTA"
expect_ini "$install/Rodarezuror.ini" Servidor CertificadoCA rede.pem "upgrade"
expect_ini "$install/Rodarezuror.ini" Cartao Prefixo 636020 "upgrade"
expect_ini "$install/Config_System.ini" Configuracao servidor atualiza.rede "upgrade without /ATUALIZACAO"
expect_ini "$install/Config_System.ini" Configuracao porta 2039 "upgrade without /ATUALIZACAO"
[[ -f $install/Relatorios.ini ]] || fail "upgrade removed Relatorios.ini"
[[ -f $install/operador.txt ]] || fail "upgrade removed a file it never installed"
[[ ! -e $install/antiga.dll ]] || fail "upgrade left a file this version no longer ships"
grep -q antiga "$install/Arquivos.lst" && fail "upgrade kept the old file list"
rc=$(run wine "$setup" /S /ATUALIZACAO=novo.rede:2040 '/D=C:\Rodarezuror')
expect_ini "$install/Config_System.ini" Configuracao servidor novo.rede "/ATUALIZACAO=host:porta"
expect_ini "$install/Config_System.ini" Configuracao porta 2040 "/ATUALIZACAO=host:porta"
rm -f "$install/operador.txt" "$install/Relatorios.ini"

echo "installer_wine: a file that cannot be written"
# A folder where a program file goes: the install fails with its own code, never a silent skip.
mv "$install/Qt6Gui.dll" "$install/Qt6Gui.dll.antes"
mkdir "$install/Qt6Gui.dll"
rc=$(run wine "$setup" /S '/D=C:\Rodarezuror')
[[ $rc == 6 ]] || fail "install over a file that cannot be written: exit code $rc, expected 6"
rmdir "$install/Qt6Gui.dll"
mv "$install/Qt6Gui.dll.antes" "$install/Qt6Gui.dll"

echo "installer_wine: a running program of the folder"
# The sleeper stands in for the client: it holds its program file as any running program does.
busy=$drive/EmUso
rc=$(run wine "$setup" /S '/D=C:\EmUso')
[[ $rc == 0 ]] || fail "install into C:\\EmUso: exit code $rc"
cp "$build/bin/rz_sleeper.exe" "$busy/Rodarezuror.exe"
(cd "$busy" && exec wine Rodarezuror.exe 120 </dev/null >/dev/null 2>&1) &
sleeper=$!
for _ in $(seq 1 50); do
  wine tasklist 2>/dev/null | grep -qi '^Rodarezuror.exe' && break
  sleep 0.2
done
before=$(sha256sum "$busy/Rodarezuror.exe" "$busy/Qt6Core.dll")
rc=$(run wine "$setup" /S /SERVIDOR=outro '/D=C:\EmUso')
[[ $rc == 3 ]] || fail "upgrade while the program runs: exit code $rc, expected 3"
[[ $(sha256sum "$busy/Rodarezuror.exe" "$busy/Qt6Core.dll") == "$before" ]] || fail "upgrade while running changed files"
expect_ini "$busy/Rodarezuror.ini" Servidor Host 127.0.0.1 "upgrade while running"
# _?= keeps the uninstaller in place, so that its exit code is the one seen.
rc=$(run wine "$busy/Desinstalar.exe" /S '_?=C:\EmUso')
[[ $rc == 3 ]] || fail "uninstall while the program runs: exit code $rc, expected 3"
[[ -f $busy/Qt6Core.dll ]] || fail "uninstall while running removed files"
[[ -n $(reg_value DisplayName) ]] || fail "uninstall while running removed the uninstall entry"
wine taskkill /F /IM Rodarezuror.exe >/dev/null 2>&1 || true
wait "$sleeper" 2>/dev/null || true

echo "installer_wine: uninstall"
rc=$(run wine "$busy/Desinstalar.exe" /S '_?=C:\EmUso')
[[ $rc == 0 ]] || fail "uninstall: exit code $rc"
[[ ! -e $busy/Qt6Core.dll && ! -e $busy/Renovex.exe && ! -d $busy/plugins && ! -e $busy/Arquivos.lst ]] ||
  fail "uninstall left program files: $(cd "$busy" && find . -type f | tr '\n' ' ')"
[[ -f $busy/Rodarezuror.ini && -f $busy/Config_System.ini ]] || fail "uninstall removed the settings"
[[ -z $(reg_value DisplayName) ]] || fail "uninstall left the uninstall entry"
[[ -z $(find "$drive/users" -path '*Start Menu/Programs/Rodarezuror/Rodarezuror.lnk') ]] ||
  fail "uninstall left the Start-menu shortcut"
rm -rf "$busy"
# The entry now names C:\EmUso: the C:\Rodarezuror install writes it again.
rc=$(run wine "$setup" /S '/D=C:\Rodarezuror')
[[ $rc == 0 ]] || fail "reinstall into C:\\Rodarezuror: exit code $rc"

echo "installer_wine: MSI"
msi_install=$drive/users/$(whoami)/AppData/Local/Programs/Rodarezuror
rc=$(run wine msiexec /i "$(winepath -w "$msi")" /qn PORTA=0)
[[ $rc != 0 ]] || fail "msiexec PORTA=0 succeeded"
[[ ! -e $msi_install/Rodarezuror.exe ]] || fail "msiexec PORTA=0 installed the program"
rc=$(run wine msiexec /i "$(winepath -w "$msi")" /qn SERVIDOR=10.1.2.3 PORTA=8443 PROTOCOLO=https ATUALIZACAO=10.1.2.4)
[[ $rc == 0 ]] || fail "msiexec /i: exit code $rc"
for f in Rodarezuror.exe Renovex.exe Qt6Core.dll plugins/platforms/qwindows.dll Rodarezuror.ini Config_System.ini; do
  [[ -f $msi_install/$f ]] || fail "msi: $f not installed"
done
expect_ini "$msi_install/Rodarezuror.ini" Servidor Host 10.1.2.3 "msi SERVIDOR"
expect_ini "$msi_install/Rodarezuror.ini" Servidor Porta 8443 "msi PORTA"
expect_ini "$msi_install/Rodarezuror.ini" Servidor Protocolo https "msi PROTOCOLO"
expect_ini "$msi_install/Config_System.ini" Configuracao servidor 10.1.2.4 "msi ATUALIZACAO"
expect_ini "$msi_install/Config_System.ini" Configuracao sistema Rodarezuror.exe "msi template"
# An upgrade: the same package as a newer version (a new product code, the same upgrade code).
next=$(mktemp -d)/Rodarezuror-next.msi
cp "$msi" "$next"
# Windows Installer compares the first three fields only; the upgrade rows say which versions it replaces.
next_version=${version%.*}.$((${version##*.} + 1))
msibuild "$next" -q "UPDATE \`Property\` SET \`Value\` = '$next_version' WHERE \`Property\` = 'ProductVersion'"
# (Their versions are part of their key: deleted and written again.)
upgrade_code=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' '$1 == "UpgradeCode" { print $2 }')
msibuild "$next" -q "DELETE FROM \`Upgrade\`"
msibuild "$next" -q "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMax\`, \`Attributes\`, \`ActionProperty\`) VALUES ('$upgrade_code', '$next_version', 1, 'WIX_UPGRADE_DETECTED')"
msibuild "$next" -q "INSERT INTO \`Upgrade\` (\`UpgradeCode\`, \`VersionMin\`, \`Attributes\`, \`ActionProperty\`) VALUES ('$upgrade_code', '$next_version', 2, 'WIX_DOWNGRADE_DETECTED')"
msibuild "$next" -q "UPDATE \`Property\` SET \`Value\` = '{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}' WHERE \`Property\` = 'ProductCode'"
printf '[Servidor]\r\nHost=servidor.rede\r\nPorta=541\r\n' >"$msi_install/Rodarezuror.ini"
rc=$(run wine msiexec /i "$(winepath -w "$next")" /qn PROTOCOLO=http)
[[ $rc == 0 ]] || fail "msiexec upgrade: exit code $rc"
expect_ini "$msi_install/Rodarezuror.ini" Servidor Host servidor.rede "msi upgrade"
expect_ini "$msi_install/Rodarezuror.ini" Servidor Porta 541 "msi upgrade"
expect_ini "$msi_install/Rodarezuror.ini" Servidor Protocolo http "msi upgrade with PROTOCOLO"
expect_ini "$msi_install/Config_System.ini" Configuracao servidor 10.1.2.4 "msi upgrade"
[[ -f $msi_install/Rodarezuror.exe ]] || fail "msi upgrade: no Rodarezuror.exe"
rc=$(run wine msiexec /x "$(winepath -w "$next")" /qn)
[[ $rc == 0 ]] || fail "msiexec /x: exit code $rc"
[[ ! -e $msi_install/Rodarezuror.exe && ! -e $msi_install/Qt6Core.dll ]] || fail "msiexec /x left the programs"
[[ -f $msi_install/Rodarezuror.ini && -f $msi_install/Config_System.ini ]] || fail "msiexec /x removed the settings"
rm -rf "$(dirname "$next")" "$msi_install"

echo "installer_wine: portable .zip"
unpacked=$drive/Portatil
rm -rf "$unpacked"
mkdir -p "$unpacked"
unzip -q "$zip" -d "$unpacked"
for f in Rodarezuror.exe Renovex.exe Rodarezuror.ini Config_System.ini qt.conf plugins/platforms/qwindows.dll; do
  [[ -f $unpacked/Rodarezuror/$f ]] || fail "zip: no $f"
done
[[ $(wine "$unpacked/Rodarezuror/Rodarezuror.exe" --version 2>/dev/null | tr -d '\r') == "Rodarezuror $version" ]] ||
  fail "zip: Rodarezuror.exe --version"
rm -rf "$unpacked"

((failures == 0)) || { echo "installer_wine: $failures failures" >&2; exit 1; }
echo "installer_wine: passed"
