; Wirlo's Windows installer, built by tools/package.sh with Debian's makensis:
;   makensis -DSCR=... -DLICENSE=... -DICON=... -DVERSION_HEADER=... -DOUTDIR=... tools/wirlo-setup.nsi
; It puts wirlo.scr into the 64-bit system folder, where the display settings
; list screen savers, registers Wirlo with the installed programs and can make
; it the user's screen saver. /S installs silently with the defaults.

Unicode true
; A 64-bit installer: $SYSDIR and the registry are then the 64-bit ones, and
; it runs where no 32-bit subsystem is installed.
Target amd64-unicode
SetCompressor /SOLID lzma

!searchparse /file "${VERSION_HEADER}" '#define WIRLO_VERSION "' VERSION '"'
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Wirlo"
!define DESKTOP_KEY "Control Panel\Desktop"
; Ten minutes, Windows' own default, for a user who never chose a timeout.
!define DEFAULT_TIMEOUT_SECONDS 600

Name "Wirlo"
OutFile "${OUTDIR}\wirlo-${VERSION}-setup.exe"
InstallDir "$PROGRAMFILES64\Wirlo"
RequestExecutionLevel admin
Icon "${ICON}"
UninstallIcon "${ICON}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Wirlo"
VIAddVersionKey /LANG=1033 "FileDescription" "Wirlo setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 The Wirlo developers. MIT License."

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

; What the installer sets under the user's desktop key, the uninstaller takes
; back, and nothing else: for each value it sets, its own uninstall key keeps
; NAME.Set, what it wrote, and NAME.Before, what was there (absent where
; nothing was). The uninstaller puts back NAME.Before, or deletes the value,
; only while the value still holds NAME.Set: a value the user changed since
; is the user's. A second install over the first keeps the first one's
; NAME.Before while the value is still Wirlo's.
!macro SetDesktopValue NAME VALUE
  ClearErrors
  ReadRegStr $R0 HKCU "${DESKTOP_KEY}" "${NAME}"
  StrCpy $R1 "present"
  ${If} ${Errors}
    StrCpy $R1 "absent"
  ${EndIf}
  ClearErrors
  ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "${NAME}.Set"
  ${If} ${Errors}
  ${OrIf} $R1 == "absent"
  ${OrIf} $R0 != $R2
    DeleteRegValue HKLM "${UNINSTALL_KEY}" "${NAME}.Before"
    ${If} $R1 == "present"
      WriteRegStr HKLM "${UNINSTALL_KEY}" "${NAME}.Before" $R0
    ${EndIf}
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "${NAME}.Set" "${VALUE}"
  WriteRegStr HKCU "${DESKTOP_KEY}" "${NAME}" "${VALUE}"
!macroend

!macro TakeBackDesktopValue NAME
  ClearErrors
  ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" "${NAME}.Set"
  ${IfNot} ${Errors}
    ClearErrors
    ReadRegStr $R0 HKCU "${DESKTOP_KEY}" "${NAME}"
    ${IfNot} ${Errors}
    ${AndIf} $R0 == $R2
      ClearErrors
      ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "${NAME}.Before"
      ${If} ${Errors}
        DeleteRegValue HKCU "${DESKTOP_KEY}" "${NAME}"
      ${Else}
        WriteRegStr HKCU "${DESKTOP_KEY}" "${NAME}" $R1
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Section "Wirlo screen saver" SecSaver
  SectionIn RO
  SetOutPath "$SYSDIR"
  File "/oname=wirlo.scr" "${SCR}"
  SetOutPath "$INSTDIR"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Wirlo"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The Wirlo developers"
  ; The saver's only icon group (100) is the file's first: index 0.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\wirlo.scr,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; In KiB, as the list of installed programs reads it.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${GetSize} "$SYSDIR" "/M=wirlo.scr /S=0K /G=0" $3 $1 $2
  IntOp $0 $0 + $3
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Use Wirlo as my screen saver" SecUse
  !insertmacro SetDesktopValue "SCRNSAVE.EXE" "$SYSDIR\wirlo.scr"
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "ScreenSaveTimeOut"
  ${If} $0 == ""
    !insertmacro SetDesktopValue "ScreenSaveTimeOut" "${DEFAULT_TIMEOUT_SECONDS}"
  ${EndIf}
  !insertmacro SetDesktopValue "ScreenSaveActive" "1"
  ; SPI_SETSCREENSAVEACTIVE, written and broadcast: the change holds at once.
  System::Call 'user32::SystemParametersInfoW(i 17, i 1, p 0, i 3)'
SectionEnd

Section "Uninstall"
  Delete "$SYSDIR\wirlo.scr"
  ; Another saver, timeout or state the user chose since stays chosen.
  !insertmacro TakeBackDesktopValue "SCRNSAVE.EXE"
  !insertmacro TakeBackDesktopValue "ScreenSaveTimeOut"
  !insertmacro TakeBackDesktopValue "ScreenSaveActive"
  ; The running session follows what the value now says; SPIF_SENDCHANGE
  ; alone, so that nothing is written back.
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
  StrCpy $1 0
  ${If} $0 == "1"
    StrCpy $1 1
  ${EndIf}
  System::Call 'user32::SystemParametersInfoW(i 17, i $1, p 0, i 2)'
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd
