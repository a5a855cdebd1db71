# Sourced by the scripts that show windows under wine: a virtual X display of its own.
#
#   start_virtual_display WIDTHxHEIGHT NAME
#
# starts Xvfb on a free display number, exports DISPLAY and sets xvfb_pid (for the caller's
# clean-up); NAME is the caller's, for its error message.
# Two servers that start at once can race for one display number; one that does not answer is
# replaced by a new one.
start_virtual_display() {
  local size=$1 name=$2 display_file attempt
  display_file=$(mktemp)
  for attempt in 1 2 3; do
    : >"$display_file"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do [[ -s $display_file ]] && break; sleep 0.2; done
    [[ -s $display_file ]] || { echo "$name: Xvfb did not start" >&2; rm -f "$display_file"; return 1; }
    DISPLAY=:$(tr -d '\n' <"$display_file")
    export DISPLAY
    for _ in $(seq 50); do
      if xdpyinfo >/dev/null 2>&1; then
        rm -f "$display_file"
        return 0
      fi
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  done
  echo "$name: the display $DISPLAY does not answer" >&2
  rm -f "$display_file"
  return 1
}
