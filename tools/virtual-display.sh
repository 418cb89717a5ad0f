# Sourced by the test scripts: starts a private X display with a window manager for window tests
# (never the developer's own display) and exports DISPLAY. Arguments: the lowest display number to
# pick from and the screen size (1600x1000). stop_virtual_display ends all it started; the
# caller's EXIT trap calls it.
#
# The display also gets an XSETTINGS manager with the scale factor and theme set. Without them
# JUCE's display code asks /usr/bin/gsettings by forking the test process, and a fork of a
# process with many threads (under AddressSanitizer or ThreadSanitizer above all) can stall on
# a lock another thread held, leaving a copy of the test running that never becomes gsettings.
start_virtual_display() {
  local first="${1:-90}"
  local size="${2:-1600x1000}"
  local display_number
  for _ in $(seq 10); do
    display_number=$(( first + RANDOM % 100 ))
    Xvfb ":$display_number" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$display_number"
    for _ in $(seq 50); do
      kill -0 "$xvfb_pid" 2>/dev/null || break  # the number is taken: another display runs there
      xdpyinfo >/dev/null 2>&1 && break
      sleep 0.1
    done
    kill -0 "$xvfb_pid" 2>/dev/null && break
  done
  matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
  wm_pid=$!

  xsettings_config="$(mktemp)"
  printf '%s\n' 'Gdk/WindowScalingFactor 1' 'Net/ThemeName "Default"' >"$xsettings_config"
  xsettingsd -c "$xsettings_config" >/dev/null 2>&1 &
  xsettings_pid=$!
  for _ in $(seq 50); do
    dump_xsettings 2>/dev/null | grep -q WindowScalingFactor && break
    sleep 0.1
  done
}

stop_virtual_display() {
  kill "${xsettings_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true
  wait "${xsettings_pid:-}" "${wm_pid:-}" "${xvfb_pid:-}" 2>/dev/null || true
  rm -f "${xsettings_config:-}"
}
