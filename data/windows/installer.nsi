; The Windows installer: Caldrise.scr and its data folder into the system folder, where the
; Screen Saver settings list the screensavers, and an uninstaller that removes them again.
; Built by the Windows build (makensis -DBUILD_DIR=<build folder> -DOUT_FILE=<setup.exe>).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!ifndef BUILD_DIR
  !error "BUILD_DIR: the Windows build folder (package\Caldrise.scr, Caldrise\)"
!endif
!ifndef OUT_FILE
  !define OUT_FILE "CaldriseSetup.exe"
!endif
!define PRODUCT "Caldrise"
!define MAKER "Harvelle"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} Screensaver"
OutFile "${OUT_FILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Section "Install"
  ; The screensaver beside its data folder, named after the product, in the system folder.
  SetOutPath "$SYSDIR"
  File "${BUILD_DIR}\package\Caldrise.scr"
  SetOutPath "$SYSDIR\${PRODUCT}"
  File "${BUILD_DIR}\Caldrise\Caldrise.dat"
  File "${BUILD_DIR}\Caldrise\logo.dat"
  File "${BUILD_DIR}\Caldrise\caldrise.str"

  ; The uninstaller in the install folder, and its entry among the installed programs.
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} Screensaver"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${MAKER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$SYSDIR\Caldrise.scr"
  Delete "$SYSDIR\${PRODUCT}\Caldrise.dat"
  Delete "$SYSDIR\${PRODUCT}\logo.dat"
  Delete "$SYSDIR\${PRODUCT}\caldrise.str"
  RMDir "$SYSDIR\${PRODUCT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
