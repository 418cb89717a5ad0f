#!/usr/bin/env bash
# The plug-in DLLs import nothing but Windows' own DLLs (the C++ and thread runtimes are linked
# in) and export nothing but their format's entry points.
#
#   bash imports-test.sh VST3_BINARY CLAP_BINARY
set -euo pipefail
vst3="$1"; clap="$2"
objdump=x86_64-w64-mingw32-objdump

windows_dlls='^(advapi32|comdlg32|dxgi|gdi32|imm32|kernel32|msvcrt|ole32|oleaut32|shell32|shlwapi|user32|version|wininet|winmm|ws2_32|wsock32|comctl32|crypt32|bcrypt|d2d1|d3d11|dwrite|opengl32|uuid|rpcrt4|dwmapi|uxtheme|secur32)\.dll$'
status=0

check() {
  local module="$1" expected_exports="$2"
  local table
  table="$("$objdump" -p "$module")"

  local foreign
  foreign="$(sed -n 's/^\s*DLL Name: //p' <<<"$table" | tr 'A-Z' 'a-z' | grep -Ev "$windows_dlls" || true)"
  if [ -n "$foreign" ]; then
    echo "FAILED: $module imports $(echo $foreign)"
    status=1
  fi

  local exports
  exports="$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')"
  if [ "$exports" != "$expected_exports" ]; then
    echo "FAILED: $module exports '$exports', expected '$expected_exports'"
    status=1
  fi
}

check "$vst3" "ExitDll GetPluginFactory InitDll "
check "$clap" "clap_entry "
[ "$status" -eq 0 ] && echo "imports: Windows' own DLLs only; exports: the entry points only"
exit "$status"
