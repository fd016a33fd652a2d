# Sourced by scripts that drive the real program on a private X display.
#   xvfb_start [WxHxD]       starts Xvfb on a free display with the openbox window manager
#                            (so windows get frames, maximize and close) and exports DISPLAY
#   xvfb_wait_window NAME S  waits up to S seconds for a window whose title contains NAME;
#                            prints its id
#   xvfb_open_main_window S  waits up to S seconds for the main window, answering the
#                            start-up message box (titled "ozKALDRA") whenever it is up;
#                            prints the main window's id
#   xvfb_wait_exit PID S     waits up to S seconds for the started program PID to end and
#                            sets XVFB_EXIT_STATUS to its exit status; fails when it still
#                            runs. Call it in the shell that started PID, not in $(...).
#   xvfb_set_desktop_dpi DPI gives the display the X resource "Xft.dpi: DPI", a desktop's
#                            scale (120 is 125 %, 192 is 200 %) for programs started after it
#   xvfb_stop                ends the Xvfb started here

xvfb_start() {
  local geometry="${1:-1024x768x24}"
  local display
  for display in $(seq 90 190); do
    [ -e "/tmp/.X${display}-lock" ] && continue
    Xvfb ":${display}" -screen 0 "$geometry" -nolisten tcp -dpi 96 >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":${display}"
    local i
    for i in $(seq 1 50); do
      if xdpyinfo >/dev/null 2>&1; then
        unset QT_QPA_PLATFORM
        xvfb_start_window_manager
        return 0
      fi
      if ! kill -0 "$XVFB_PID" 2>/dev/null; then
        break
      fi
      sleep 0.1
    done
    kill "$XVFB_PID" 2>/dev/null || true
  done
  echo "xvfb_start: no free display" >&2
  return 1
}

xvfb_start_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  WM_PID=$!
  local i
  for i in $(seq 1 50); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      return 0
    fi
    sleep 0.1
  done
  echo "xvfb_start: the window manager did not come up" >&2
  return 1
}

xvfb_wait_window() {
  local name="$1" seconds="${2:-20}" i id
  for i in $(seq 1 $((seconds * 10))); do
    id=$(xdotool search --name "$name" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  echo "xvfb_wait_window: no window named '$name'" >&2
  return 1
}

xvfb_open_main_window() {
  local seconds="${1:-30}" i box main
  for i in $(seq 1 $((seconds * 10))); do
    box=$(xdotool search --onlyvisible --name '^ozKALDRA$' 2>/dev/null | head -n 1 || true)
    if [ -n "$box" ]; then
      xdotool windowfocus "$box" 2>/dev/null || true
      xdotool key --window "$box" Return 2>/dev/null || true
      sleep 0.3
      continue
    fi
    main=$(xdotool search --onlyvisible --name 'ozKALDRA  - Orvi Version' 2>/dev/null | head -n 1 || true)
    if [ -n "$main" ]; then
      echo "$main"
      return 0
    fi
    sleep 0.1
  done
  echo "xvfb_open_main_window: the main window did not open" >&2
  return 1
}

xvfb_wait_exit() {
  local pid="$1" seconds="${2:-10}" i
  XVFB_EXIT_STATUS=""
  for i in $(seq 1 $((seconds * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      XVFB_EXIT_STATUS=0
      wait "$pid" || XVFB_EXIT_STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

xvfb_set_desktop_dpi() {
  xprop -root -format RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "Xft.dpi:	$1
"
}

xvfb_stop() {
  if [ -n "${WM_PID:-}" ]; then
    kill "$WM_PID" 2>/dev/null || true
    wait "$WM_PID" 2>/dev/null || true
    WM_PID=""
  fi
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
  fi
}
