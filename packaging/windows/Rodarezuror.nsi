; The Windows installer: the client, Renovex, the Qt DLLs and plugins they use, Qt's pt-BR texts, the settings
; files (kept on upgrade), Start-menu shortcuts and an uninstaller. Made by packages.sh, which defines VERSION,
; OUT, ARQUIVOS (the generated file list: install, delete and membership macros), PKG (this folder) and ICONE.
;
; Per-user install under %LOCALAPPDATA%\Programs: the operator's own account owns the folder, so Renovex
; replaces the program file there without elevation, and the client writes Relatorios.ini beside itself.
; Options for the network's IT (also shown by /?):
;   /SERVIDOR=host /PORTA=n /PROTOCOLO=http|https   Rodarezuror.ini [Servidor] Host, Porta, Protocolo
;   /ATUALIZACAO=host[:porta] /CHAVE=base64         Config_System.ini [Configuracao] servidor, porta, chave
;   /S silent; /D=FOLDER last and unquoted.
; Exit codes: 0 installed, 1 cancelled by the operator, 2 a bad option, 3 a program of the folder is running,
; 4 Windows older than 10 version 1809, 5 the folder cannot be written; nothing is changed on 2 to 5. 6: a file
; could not be written during the install (the folder is incomplete until the installer runs again).
; 64-bit like the programs it installs (Wine without its 32-bit part runs it too); a 32-bit Windows refuses to
; start it with its own message.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestSupportedOS Win10
ManifestDPIAware true
; A file that cannot be written fails the install: never a silent skip that ends with exit code 0.
AllowSkipFiles off

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include WinVer.nsh
!include TextFunc.nsh
!include "${ARQUIVOS}"

!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Rodarezuror"
!define PUBLISHER "Rodarezuror"
!define ERRO_OPCAO 2
!define ERRO_EM_USO 3
!define ERRO_WINDOWS 4
!define ERRO_PASTA 5
!define ERRO_ARQUIVO 6

Name "Rodarezuror ${VERSION}"
OutFile "${OUT}"
InstallDir "$LOCALAPPDATA\Programs\Rodarezuror"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
ShowInstDetails show
BrandingText "Rodarezuror ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1046 "ProductName" "Rodarezuror"
VIAddVersionKey /LANG=1046 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalação do Rodarezuror"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICONE}"
!define MUI_UNICON "${ICONE}"
!define MUI_ABORTWARNING
!define MUI_FINISHPAGE_RUN "$INSTDIR\Rodarezuror.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Executar Rodarezuror"
!define MUI_FINISHPAGE_SHOWREADME ""
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Criar atalho na área de trabalho"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION CriaAtalhoAreaDeTrabalho

!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE VerificaPasta
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

Var Servidor
Var Porta
Var Protocolo
Var Atualizacao
Var AtualizacaoPorta
Var Chave

; Refuses with a message and exit code CODE: a message box the operator closes, or under /S the code alone.
!macro Recusa CODE TEXT
  MessageBox MB_OK|MB_ICONSTOP "${TEXT}" /SD IDOK
  SetErrorLevel ${CODE}
  Quit
!macroend

!define LETRAS "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
!define DIGITOS "0123456789"

; $R9 := 1 when every character of $R8 is one of $R7 (exact, case-sensitive), else 0.
Function SoCaracteres
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $R9 1
  StrCpy $0 0
  ${Do}
    StrCpy $2 $R8 1 $0
    ${IfThen} $2 == "" ${|} ${ExitDo} ${|}
    StrCpy $1 0
    ${Do}
      StrCpy $3 $R7 1 $1
      ${If} $3 == ""
        StrCpy $R9 0
        Goto fim
      ${EndIf}
      ${IfThen} $2 S== $3 ${|} ${ExitDo} ${|}
      IntOp $1 $1 + 1
    ${Loop}
    IntOp $0 $0 + 1
  ${Loop}
fim:
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; $R9 := 1 when $R8 is a host name or IPv4 address (letters, digits, "." and "-", 1 to 253 characters), else 0.
Function EhHost
  StrLen $R9 $R8
  ${If} $R9 < 1
  ${OrIf} $R9 > 253
    StrCpy $R9 0
    Return
  ${EndIf}
  StrCpy $R7 "${LETRAS}${DIGITOS}.-"
  Call SoCaracteres
FunctionEnd

; $R9 := 1 when $R8 is a port, 1 to 65535 in decimal digits, else 0.
Function EhPorta
  StrLen $R9 $R8
  ${If} $R9 < 1
  ${OrIf} $R9 > 5
    StrCpy $R9 0
    Return
  ${EndIf}
  StrCpy $R7 "${DIGITOS}"
  Call SoCaracteres
  ${If} $R9 == 1
  ${AndIfNot} $R8 >= 1
    StrCpy $R9 0
  ${ElseIf} $R9 == 1
  ${AndIfNot} $R8 <= 65535
    StrCpy $R9 0
  ${EndIf}
FunctionEnd

; $R9 := 1 when $R8 is Base64: A-Z, a-z, 0-9, "+" and "/", up to two "=" at the end, a multiple of 4 long.
Function EhBase64
  Push $0
  Push $1
  StrLen $0 $R8
  IntOp $1 $0 % 4
  ${If} $0 < 4
  ${OrIf} $1 != 0
    StrCpy $R9 0
    Goto fim
  ${EndIf}
  Push $R8
  ; Up to two "=" of padding.
  ${ForEach} $1 1 2 + 1
    StrCpy $0 $R8 1 -1
    ${If} $0 == "="
      StrCpy $R8 $R8 -1
    ${EndIf}
  ${Next}
  StrCpy $R7 "${LETRAS}${DIGITOS}+/"
  Call SoCaracteres
  Pop $R8
fim:
  Pop $1
  Pop $0
FunctionEnd

!macro Ajuda
  MessageBox MB_OK|MB_ICONINFORMATION "Rodarezuror-${VERSION}-setup.exe [/S] [opções] [/D=PASTA]$\r$\n$\r$\n\
/SERVIDOR=host$\tservidor de dados (Rodarezuror.ini, Host)$\r$\n\
/PORTA=n$\t$\tporta do servidor de dados, 1 a 65535 (Porta)$\r$\n\
/PROTOCOLO=http|https$\tprotocolo do servidor de dados (Protocolo)$\r$\n\
/ATUALIZACAO=host[:porta]$\tservidor de atualização (Config_System.ini)$\r$\n\
/CHAVE=base64$\tchave pública das atualizações (Config_System.ini)$\r$\n\
/S$\t$\tinstalação silenciosa$\r$\n\
/D=PASTA$\t$\tpasta de instalação (por último, sem aspas)$\r$\n$\r$\n\
Numa atualização, só as chaves dadas mudam.$\r$\n\
Códigos de saída: 0 instalado, 1 cancelado, 2 opção inválida, 3 programa aberto na pasta, \
4 Windows sem suporte, 5 pasta sem permissão de gravação, 6 arquivo não gravado." /SD IDOK
!macroend

; Reads and checks the options; a bad value ends the installer before anything is written.
Function LeOpcoes
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/?" $0
  ${IfNot} ${Errors}
    !insertmacro Ajuda
    Quit
  ${EndIf}

  ClearErrors
  ${GetOptions} $R0 "/SERVIDOR=" $Servidor
  ${IfNot} ${Errors}
    StrCpy $R8 $Servidor
    Call EhHost
    ${If} $R9 != 1
      !insertmacro Recusa ${ERRO_OPCAO} "Servidor inválido: '$Servidor'. Informe o nome ou o endereço IPv4 do servidor de dados."
    ${EndIf}
  ${Else}
    StrCpy $Servidor ""
  ${EndIf}

  ClearErrors
  ${GetOptions} $R0 "/PORTA=" $Porta
  ${IfNot} ${Errors}
    StrCpy $R8 $Porta
    Call EhPorta
    ${If} $R9 != 1
      !insertmacro Recusa ${ERRO_OPCAO} "Porta inválida: '$Porta'. A porta vai de 1 a 65535."
    ${EndIf}
  ${Else}
    StrCpy $Porta ""
  ${EndIf}

  ClearErrors
  ${GetOptions} $R0 "/PROTOCOLO=" $Protocolo
  ${IfNot} ${Errors}
    ${If} $Protocolo S== "http"
    ${OrIf} $Protocolo S== "HTTP"
      StrCpy $Protocolo "http"
    ${ElseIf} $Protocolo S== "https"
    ${OrIf} $Protocolo S== "HTTPS"
      StrCpy $Protocolo "https"
    ${Else}
      !insertmacro Recusa ${ERRO_OPCAO} "Protocolo inválido: '$Protocolo'. Use http ou https."
    ${EndIf}
  ${Else}
    StrCpy $Protocolo ""
  ${EndIf}

  ; host[:porta]: the port after the last ":".
  ClearErrors
  ${GetOptions} $R0 "/ATUALIZACAO=" $Atualizacao
  StrCpy $AtualizacaoPorta ""
  ${IfNot} ${Errors}
    StrCpy $R1 $Atualizacao
    StrLen $0 $Atualizacao
    ${Do}
      IntOp $0 $0 - 1
      ${IfThen} $0 < 0 ${|} ${ExitDo} ${|}
      StrCpy $1 $Atualizacao 1 $0
      ${If} $1 == ":"
        StrCpy $R1 $Atualizacao $0
        IntOp $0 $0 + 1
        StrCpy $AtualizacaoPorta $Atualizacao "" $0
        StrCpy $R8 $AtualizacaoPorta
        Call EhPorta
        ${If} $R9 != 1
          !insertmacro Recusa ${ERRO_OPCAO} "Porta de atualização inválida: '$AtualizacaoPorta'. A porta vai de 1 a 65535."
        ${EndIf}
        ${ExitDo}
      ${EndIf}
    ${Loop}
    StrCpy $R8 $R1
    Call EhHost
    ${If} $R9 != 1
      !insertmacro Recusa ${ERRO_OPCAO} "Servidor de atualização inválido: '$Atualizacao'. Informe host ou host:porta."
    ${EndIf}
    StrCpy $Atualizacao $R1
  ${Else}
    StrCpy $Atualizacao ""
  ${EndIf}

  ClearErrors
  ${GetOptions} $R0 "/CHAVE=" $Chave
  ${IfNot} ${Errors}
    StrCpy $R8 $Chave
    Call EhBase64
    ${If} $R9 != 1
      !insertmacro Recusa ${ERRO_OPCAO} "Chave inválida: informe a chave pública em Base64."
    ${EndIf}
  ${Else}
    StrCpy $Chave ""
  ${EndIf}
FunctionEnd

; $R9 := 1 when Rodarezuror.exe or Renovex.exe of $INSTDIR is running: Windows keeps a running program's file
; from being opened for writing.
!macro FuncaoEmUso UN
Function ${UN}EmUso
  StrCpy $R9 0
  ${ForEach} $R7 0 1 + 1
    ${If} $R7 == 0
      StrCpy $R6 "$INSTDIR\Rodarezuror.exe"
    ${Else}
      StrCpy $R6 "$INSTDIR\Renovex.exe"
    ${EndIf}
    ${If} ${FileExists} $R6
      ClearErrors
      FileOpen $R5 $R6 a
      ${If} ${Errors}
        StrCpy $R9 1
      ${Else}
        FileClose $R5
      ${EndIf}
    ${EndIf}
  ${Next}
FunctionEnd
!macroend
!insertmacro FuncaoEmUso ""
!insertmacro FuncaoEmUso "un."

; Asks the operator to close the programs of the folder; under /S, or on "Cancelar", ends with ERRO_EM_USO.
!macro EsperaProgramasFechados UN
  ${Do}
    Call ${UN}EmUso
    ${IfThen} $R9 != 1 ${|} ${ExitDo} ${|}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "O Rodarezuror ou o Renovex está aberto em $INSTDIR.$\r$\n\
Feche-o e clique em Repetir." /SD IDCANCEL IDRETRY repetir
    SetErrorLevel ${ERRO_EM_USO}
    Quit
  repetir:
  ${Loop}
!macroend

; The folder must be one the operator's account writes: Renovex replaces the program file there.
Function PastaGravavel
  StrCpy $R9 1
  StrCpy $R7 0
  ${IfNot} ${FileExists} "$INSTDIR\*.*"
    ClearErrors
    CreateDirectory $INSTDIR
    ${If} ${Errors}
      StrCpy $R9 0
      Return
    ${EndIf}
    StrCpy $R7 1
  ${EndIf}
  ClearErrors
  FileOpen $R5 "$INSTDIR\rodarezuror-gravacao.tmp" w
  ${If} ${Errors}
    StrCpy $R9 0
  ${Else}
    FileClose $R5
    Delete "$INSTDIR\rodarezuror-gravacao.tmp"
  ${EndIf}
  ; A folder made only for the test goes again.
  ${If} $R7 == 1
    RMDir $INSTDIR
  ${EndIf}
FunctionEnd

!macro RecusaPasta
  !insertmacro Recusa ${ERRO_PASTA} "Sem permissão de gravação em $INSTDIR.$\r$\n\
O Renovex precisa substituir o programa nessa pasta com a conta do operador: escolha uma pasta da própria \
conta, como $LOCALAPPDATA\Programs\Rodarezuror."
!macroend

Function .onInit
  ${IfNot} ${AtLeastWin10}
  ${OrIfNot} ${AtLeastBuild} 17763
    !insertmacro Recusa ${ERRO_WINDOWS} "O Rodarezuror precisa do Windows 10 versão 1809 ou mais novo, de 64 bits."
  ${EndIf}
  Call LeOpcoes
  ${If} ${Silent}
    Call PastaGravavel
    ${If} $R9 != 1
      !insertmacro RecusaPasta
    ${EndIf}
    !insertmacro EsperaProgramasFechados ""
  ${EndIf}
FunctionEnd

Function VerificaPasta
  Call PastaGravavel
  ${If} $R9 != 1
    MessageBox MB_OK|MB_ICONSTOP "Sem permissão de gravação em $INSTDIR.$\r$\n\
O Renovex precisa substituir o programa nessa pasta com a conta do operador: escolha uma pasta da própria \
conta, como $LOCALAPPDATA\Programs\Rodarezuror."
    Abort
  ${EndIf}
  !insertmacro EsperaProgramasFechados ""
FunctionEnd

; A file that could not be written (AllowSkipFiles off): not the exit code 2 of a bad option.
Function .onInstFailed
  SetErrorLevel ${ERRO_ARQUIVO}
FunctionEnd

Function CriaAtalhoAreaDeTrabalho
  SetShellVarContext current
  CreateShortCut "$DESKTOP\Rodarezuror.lnk" "$INSTDIR\Rodarezuror.exe" "" "$INSTDIR\Rodarezuror.exe" 0
FunctionEnd

; Writes KEY=VALUE under SECTION of FILE when the option gave VALUE; the file's other keys stay.
!macro GravaSeDado FILE SECTION KEY VALUE
  ${If} ${VALUE} != ""
    WriteINIStr "$INSTDIR\${FILE}" "${SECTION}" "${KEY}" ${VALUE}
  ${EndIf}
!macroend

Section
  SetShellVarContext current
  ; A program opened between the folder page and now.
  !insertmacro EsperaProgramasFechados ""

  ; Files an earlier version installed and this one no longer ships.
  ClearErrors
  FileOpen $R0 "$INSTDIR\Arquivos.lst" r
  ${IfNot} ${Errors}
    ${Do}
      ClearErrors
      FileRead $R0 $0
      ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
      ${TrimNewLines} $0 $0
      ${IfThen} $0 == "" ${|} ${Continue} ${|}
      !insertmacro RZ_DESTA_VERSAO
      ${If} $1 == 0
        DetailPrint "Removendo $0"
        Delete "$INSTDIR\$0"
      ${EndIf}
    ${Loop}
    FileClose $R0
  ${EndIf}

  !insertmacro RZ_INSTALA_ARQUIVOS

  ; The operator's settings stay as they are on an upgrade; the options given replace their keys only.
  SetOutPath "$INSTDIR"
  SetOverwrite off
  File "${PKG}\..\client\Rodarezuror.ini"
  File "${PKG}\Config_System.ini"
  SetOverwrite on
  !insertmacro GravaSeDado "Rodarezuror.ini" "Servidor" "Host" $Servidor
  !insertmacro GravaSeDado "Rodarezuror.ini" "Servidor" "Porta" $Porta
  !insertmacro GravaSeDado "Rodarezuror.ini" "Servidor" "Protocolo" $Protocolo
  !insertmacro GravaSeDado "Config_System.ini" "Configuracao" "servidor" $Atualizacao
  !insertmacro GravaSeDado "Config_System.ini" "Configuracao" "porta" $AtualizacaoPorta
  !insertmacro GravaSeDado "Config_System.ini" "Configuracao" "chave" $Chave

  WriteUninstaller "$INSTDIR\Desinstalar.exe"
  CreateDirectory "$SMPROGRAMS\Rodarezuror"
  CreateShortCut "$SMPROGRAMS\Rodarezuror\Rodarezuror.lnk" "$INSTDIR\Rodarezuror.exe" "" "$INSTDIR\Rodarezuror.exe" 0
  CreateShortCut "$SMPROGRAMS\Rodarezuror\Desinstalar Rodarezuror.lnk" "$INSTDIR\Desinstalar.exe"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "Rodarezuror"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Rodarezuror.exe,0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\Desinstalar.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\Desinstalar.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  !insertmacro EsperaProgramasFechados "un."
FunctionEnd

; Removes the programs and what came with them; the settings files (Rodarezuror.ini, Config_System.ini,
; Relatorios.ini) stay for a later install, and the folder with them.
Section "Uninstall"
  SetShellVarContext current
  !insertmacro RZ_APAGA_ARQUIVOS
  Delete "$INSTDIR\Desinstalar.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Rodarezuror\Rodarezuror.lnk"
  Delete "$SMPROGRAMS\Rodarezuror\Desinstalar Rodarezuror.lnk"
  RMDir "$SMPROGRAMS\Rodarezuror"
  Delete "$DESKTOP\Rodarezuror.lnk"
  DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd
