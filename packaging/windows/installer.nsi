; The Windows installer of Melvora, made on Linux by scripts/build-installer:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.2.1 -DEXE=Melvora.exe
;            -DOUTFILE=Melvora-Setup-1.2.1.exe installer.nsi
; The icon and the side picture are beside this file
; (scripts/render-installer-images.js draws them from the logo).
;
; For the user who installs it, without administrator rights: the program goes
; to the user's own programs folder, with a Start-menu shortcut, an optional
; desktop shortcut, an entry in "Apps & features" with its uninstaller, and,
; when asked for, a start entry that brings the board back on its screen
; whenever the user signs in (after a power cut or a restart for updates).
;
; Silent use, for a maker who installs many computers:
;   Melvora-Setup-1.2.1.exe /S [/DESKTOP=0|1] [/AUTOSTART=0|1] [/D=folder]
;   uninstall.exe /S
; Left out, the two choices are those of the copy already installed, or for a
; first install a desktop shortcut and no start entry.
;
; Installing over a copy that runs: the new program asks it to quit first
; (Melvora.exe --quit, through the program's own request to quit), so that
; its file can be replaced; a silent install then starts the new copy again.
; The board's files (data.json, the daily copies, the pictures) and the files
; saved under Documents belong to the user: neither installing nor
; uninstalling touches them.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include Sections.nsh

!define PRODUCT "Melvora"
!define PUBLISHER "Pardelo"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
; Melvora.exe --quit: nothing of ours was running, a copy would not stop, a
; copy was stopped.
!define QUIT_NONE 0
!define QUIT_FAILED 1
!define QUIT_STOPPED 2

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINST_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1037 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1037 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1037 "FileDescription" "${PRODUCT} ${VERSION}"
VIAddVersionKey /LANG=1037 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1037 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1037 "LegalCopyright" "© ${PUBLISHER}"

Var Stopped

!define MUI_ICON "${__FILEDIR__}\melvora.ico"
!define MUI_UNICON "${__FILEDIR__}\melvora.ico"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${__FILEDIR__}\welcome.bmp"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "התוכנה תותקן במחשב הזה עבור המשתמש שלכם, בלי צורך בהרשאות מנהל.$\r$\n$\r$\nאם הלוח פועל עכשיו, הוא ייסגר לפני ההתקנה. הלוח, העותקים, התמונות והקבצים ששמרתם נשארים כפי שהם.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "אפשרויות"
!define MUI_PAGE_HEADER_SUBTEXT "התוכנה וקיצור הדרך בתפריט התחל מותקנים תמיד."
!define MUI_COMPONENTSPAGE_TEXT_TOP "סמנו מה עוד להוסיף. אפשר לשנות זאת בהתקנה חוזרת."
!define MUI_COMPONENTSPAGE_TEXT_COMPLIST "אפשרויות:"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\Melvora.exe"
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "התוכנה וקיצורי הדרך שלה יוסרו מהמחשב. הלוח, העותקים, התמונות והקבצים ששמרתם במסמכים נשארים, ויחזרו אם תתקינו את התוכנה שוב."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Hebrew"

; Ends the copy that serves the board, whatever its version, using the
; program given; stops everything when it would not end, since its file
; could then be neither replaced nor removed.
!macro StopRunning PROGRAM
  ExecWait '"${PROGRAM}" --quit' $Stopped
  ${If} $Stopped == ${QUIT_FAILED}
    MessageBox MB_OK|MB_ICONSTOP "הלוח פועל ולא נסגר. סגרו את חלונות הלוח ונסו שוב." /SD IDOK
    Abort
  ${EndIf}
!macroend

Section "-program"
  SectionIn RO
  ; The new program asks the running one to quit, from a copy of its own
  ; outside the program's folder.
  InitPluginsDir
  SetOutPath "$PLUGINSDIR"
  File "/oname=$PLUGINSDIR\Melvora.exe" "${EXE}"
  !insertmacro StopRunning "$PLUGINSDIR\Melvora.exe"

  SetOutPath "$INSTDIR"
  File "/oname=Melvora.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\Melvora.exe"

  WriteRegStr HKCU "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINST_KEY}" "DisplayIcon" "$INSTDIR\Melvora.exe,0"
  WriteRegStr HKCU "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINST_KEY}" "NoRepair" 1
SectionEnd

Section "קיצור דרך בשולחן העבודה" SecDesktop
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\Melvora.exe"
SectionEnd

Section /o "להפעיל את הלוח כשהמחשב נדלק" SecAutostart
  WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\Melvora.exe" --screen'
SectionEnd

; A choice left out this time undoes the same choice of an earlier install.
Section "-choices"
  ${IfNot} ${SectionIsSelected} ${SecDesktop}
    Delete "$DESKTOP\${PRODUCT}.lnk"
  ${EndIf}
  ${IfNot} ${SectionIsSelected} ${SecAutostart}
    DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  ${EndIf}
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINST_KEY}" "EstimatedSize" $0
  ; A silent upgrade brings back the board it stopped, as the start entry
  ; would when there is one; otherwise the finish page offers to start it.
  ${If} ${Silent}
  ${AndIf} $Stopped == ${QUIT_STOPPED}
    ${If} ${SectionIsSelected} ${SecAutostart}
      Exec '"$INSTDIR\Melvora.exe" --screen'
    ${Else}
      Exec '"$INSTDIR\Melvora.exe"'
    ${EndIf}
  ${EndIf}
SectionEnd

; "/NAME=1" or "/NAME=0" on the command line selects or clears the section.
!macro ChoiceFromCommandLine NAME SECTION
  ${GetOptions} $R0 "/${NAME}=" $R1
  ${If} $R1 == "1"
    !insertmacro SelectSection ${SECTION}
  ${ElseIf} $R1 == "0"
    !insertmacro UnselectSection ${SECTION}
  ${EndIf}
!macroend

Function .onInit
  ; An upgrade keeps the choices of the installed copy.
  ReadRegStr $0 HKCU "${UNINST_KEY}" "InstallLocation"
  ${If} $0 != ""
    ${IfNot} ${FileExists} "$DESKTOP\${PRODUCT}.lnk"
      !insertmacro UnselectSection ${SecDesktop}
    ${EndIf}
    ReadRegStr $1 HKCU "${RUN_KEY}" "${PRODUCT}"
    ${If} $1 != ""
      !insertmacro SelectSection ${SecAutostart}
    ${EndIf}
  ${EndIf}
  ${GetParameters} $R0
  !insertmacro ChoiceFromCommandLine "DESKTOP" ${SecDesktop}
  !insertmacro ChoiceFromCommandLine "AUTOSTART" ${SecAutostart}
FunctionEnd

Section "Uninstall"
  !insertmacro StopRunning "$INSTDIR\Melvora.exe"
  Delete "$INSTDIR\Melvora.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${UNINST_KEY}"
SectionEnd
