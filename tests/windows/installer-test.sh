#!/usr/bin/env bash
# Installs the plug-ins with the Windows installer, silently, into a fresh Wine prefix, checks that
# they land where Windows hosts look for them, then uninstalls and checks that only the installed
# files went: a user preset saved in between stays.
#
#   bash installer-test.sh SETUP_EXE VST3_BINARY CLAP_BINARY
set -euo pipefail
setup="$1"; vst3="$2"; clap="$3"
source "$(dirname "${BASH_SOURCE[0]}")/../../tools/wine-common.sh"

export WINEPREFIX="$(mktemp -d)/prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; rm -rf "$(dirname "$WINEPREFIX")"' EXIT

fail() { echo "FAILED: $*"; exit 1; }

"${fixed_layout[@]}" wineboot -i >/dev/null 2>&1
wineserver -w

common="$WINEPREFIX/drive_c/Program Files/Common Files"
installed_vst3="$common/VST3/TARVO Quelm.vst3/Contents/x86_64-win/TARVO Quelm.vst3"
installed_clap="$common/CLAP/TARVO Quelm.clap"
uninstaller="$WINEPREFIX/drive_c/Program Files/Olvo DSP/TARVO Quelm/Uninstall.exe"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Olvo DSP TARVO Quelm'

"${wine[@]}" "$setup" /S
wineserver -w

cmp -s "$vst3" "$installed_vst3" || fail "the VST3 is not in Common Files\\VST3"
cmp -s "$clap" "$installed_clap" || fail "the CLAP is not in Common Files\\CLAP"
[ -f "$uninstaller" ] || fail "no uninstaller"
"${wine[@]}" reg query "$uninstall_key" /v UninstallString >/dev/null 2>&1 || fail "the uninstaller is not registered"

# What the user made in between: a preset under Documents and the settings file.
user_dir="$(ls -d "$WINEPREFIX"/drive_c/users/*/ | grep -v /Public/ | head -1)"
preset="$user_dir/Documents/Olvo DSP/TARVO Quelm/Presets/User/Mine.xml"
settings="$user_dir/AppData/Roaming/Olvo DSP/TARVO Quelm/settings.xml"
mkdir -p "$(dirname "$preset")" "$(dirname "$settings")"
echo '<PRESET name="Mine"/>' > "$preset"
echo '<PROPERTIES/>' > "$settings"

"${wine[@]}" "$uninstaller" /S
wineserver -w

[ ! -e "$installed_vst3" ] || fail "the uninstaller left the VST3"
[ ! -e "$common/VST3/TARVO Quelm.vst3" ] || fail "the uninstaller left the VST3 bundle folder"
[ ! -e "$installed_clap" ] || fail "the uninstaller left the CLAP"
[ ! -e "$uninstaller" ] || fail "the uninstaller left itself"
! "${wine[@]}" reg query "$uninstall_key" >/dev/null 2>&1 || fail "the uninstaller left its registry key"
[ -f "$preset" ] || fail "the uninstaller removed a user preset"
[ -f "$settings" ] || fail "the uninstaller removed the settings file"
[ -d "$common/VST3" ] || fail "the uninstaller removed the shared VST3 folder"

echo "installer: installed, registered and uninstalled; the user's files stayed"
