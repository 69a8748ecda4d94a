; The Windows installer: the client, Renovex, the Qt DLLs and plugins they use, Qt's pt-BR texts, the settings
; files (kept on upgrade), Start-menu shortcuts and an uninstaller. Built by the build's "installer" target,
; which defines VERSION, OUT, BIN (the programs), QT (Qt for MinGW), MINGW_GCC and MINGW_LIB (MinGW's runtime
; DLLs), TRANSLATIONS (Qt's .qm files) and PKG (this folder).
;
; Per-user install under %LOCALAPPDATA%\Programs: the operator's own account owns the folder, so Renovex
; replaces the program file there without elevation, and the client writes Relatorios.ini beside itself.
; Silent: Rodarezuror-VERSION-setup.exe /S [/D=FOLDER] (/D last, unquoted).
; 64-bit like the programs it installs (Wine without its 32-bit part runs it too).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Rodarezuror"

Name "Rodarezuror ${VERSION}"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\Rodarezuror"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\PortugueseBR.nlf"
ShowInstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${BIN}\Rodarezuror.exe"
  File "${BIN}\Renovex.exe"
  File "${QT}\bin\Qt6Core.dll"
  File "${QT}\bin\Qt6Gui.dll"
  File "${QT}\bin\Qt6Widgets.dll"
  File "${QT}\bin\Qt6Network.dll"
  File "${QT}\bin\Qt6PrintSupport.dll"
  File "${MINGW_GCC}\libstdc++-6.dll"
  File "${MINGW_GCC}\libgcc_s_seh-1.dll"
  File "${MINGW_LIB}\libwinpthread-1.dll"
  File "${MINGW_LIB}\zlib1.dll"
  File "${PKG}\qt.conf"
  SetOutPath "$INSTDIR\plugins\platforms"
  File "${QT}\plugins\platforms\qwindows.dll"
  SetOutPath "$INSTDIR\plugins\styles"
  File "${QT}\plugins\styles\qwindowsvistastyle.dll"
  SetOutPath "$INSTDIR\plugins\tls"
  File "${QT}\plugins\tls\qschannelbackend.dll"
  SetOutPath "$INSTDIR\translations"
  File "${TRANSLATIONS}\qtbase_pt_BR.qm"

  ; The operator's settings stay as they are on an upgrade.
  SetOutPath "$INSTDIR"
  SetOverwrite off
  File "${PKG}\..\client\Rodarezuror.ini"
  File "${PKG}\Config_System.ini"
  SetOverwrite on

  WriteUninstaller "$INSTDIR\Desinstalar.exe"
  CreateDirectory "$SMPROGRAMS\Rodarezuror"
  CreateShortCut "$SMPROGRAMS\Rodarezuror\Rodarezuror.lnk" "$INSTDIR\Rodarezuror.exe"
  CreateShortCut "$SMPROGRAMS\Rodarezuror\Desinstalar Rodarezuror.lnk" "$INSTDIR\Desinstalar.exe"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "Rodarezuror"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Rodarezuror.exe"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Desinstalar.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\Desinstalar.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
SectionEnd

; Removes the programs and what came with them; the settings files (Rodarezuror.ini, Config_System.ini,
; Relatorios.ini) stay for a later install, and the folder with them.
Section "Uninstall"
  SetShellVarContext current
  Delete "$INSTDIR\Rodarezuror.exe"
  Delete "$INSTDIR\Renovex.exe"
  Delete "$INSTDIR\Qt6Core.dll"
  Delete "$INSTDIR\Qt6Gui.dll"
  Delete "$INSTDIR\Qt6Widgets.dll"
  Delete "$INSTDIR\Qt6Network.dll"
  Delete "$INSTDIR\Qt6PrintSupport.dll"
  Delete "$INSTDIR\libstdc++-6.dll"
  Delete "$INSTDIR\libgcc_s_seh-1.dll"
  Delete "$INSTDIR\libwinpthread-1.dll"
  Delete "$INSTDIR\zlib1.dll"
  Delete "$INSTDIR\qt.conf"
  RMDir /r "$INSTDIR\plugins"
  RMDir /r "$INSTDIR\translations"
  Delete "$INSTDIR\Desinstalar.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Rodarezuror\Rodarezuror.lnk"
  Delete "$SMPROGRAMS\Rodarezuror\Desinstalar Rodarezuror.lnk"
  RMDir "$SMPROGRAMS\Rodarezuror"
  DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd
