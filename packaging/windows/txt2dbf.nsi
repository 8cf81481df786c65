; The Windows installer: txt2dbf.exe and txt2dbf-cli.exe under Program Files,
; a Start-menu entry "TXT转换DBF", and an uninstaller that removes every file
; it installed. Made by makensis with:
;   /DVERSION=x.y.z /DSTAGE=folder-with-the-programs /DOUTFILE=setup.exe
; The working database then lies in each user's own folder, as Program Files
; is closed to writing for users.
; A 64-bit installer for the 64-bit programs (Wine without its 32-bit part
; runs it too).
Target amd64-unicode
!include MUI2.nsh

!define PRODUCT "txt2dbf"
!define MENU_ENTRY "TXT转换DBF"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${MENU_ENTRY}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
RequestExecutionLevel admin
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "FileDescription" "${MENU_ENTRY} 安装程序"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "2026 the txt2dbf developers"

!define MUI_ICON "${STAGE}\txt2dbf.ico"
!define MUI_UNICON "${STAGE}\txt2dbf.ico"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
FunctionEnd

Section
  SetOutPath "$INSTDIR"
  File "${STAGE}\txt2dbf.exe"
  File "${STAGE}\txt2dbf-cli.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${MENU_ENTRY}.lnk" "$INSTDIR\txt2dbf.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${MENU_ENTRY}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\txt2dbf.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: a file the user left in the folder
; keeps it, and the folder with it.
Section "Uninstall"
  Delete "$SMPROGRAMS\${MENU_ENTRY}.lnk"
  Delete "$INSTDIR\txt2dbf.exe"
  Delete "$INSTDIR\txt2dbf-cli.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
