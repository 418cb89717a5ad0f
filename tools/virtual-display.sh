# Sourced by the test scripts: starts a private X display with a window manager for window tests
# (never the developer's own display) and exports DISPLAY. Arguments: the lowest display number to
# pick from and the screen size (1600x1000). stop_virtual_display ends both; the caller's EXIT trap
# calls it.
start_virtual_display() {
  local first="${1:-90}"
  local size="${2:-1600x1000}"
  local display_number=$(( first + RANDOM % 100 ))
  Xvfb ":$display_number" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$display_number"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
  wm_pid=$!
}

stop_virtual_display() {
  kill "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true
}
