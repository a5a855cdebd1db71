# Sourced by the scripts that show windows under wine: a virtual X display of its own.
#
#   start_virtual_display WIDTHxHEIGHT NAME
#
# starts Xvfb on a free display number, exports DISPLAY and sets xvfb_pid (for the caller's
# clean-up); NAME is the caller's, for its error message.
start_virtual_display() {
  local size=$1 name=$2 display_file
  display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [[ -s $display_file ]] && break; sleep 0.2; done
  [[ -s $display_file ]] || { echo "$name: Xvfb did not start" >&2; rm -f "$display_file"; return 1; }
  DISPLAY=:$(tr -d '\n' <"$display_file")
  export DISPLAY
  rm -f "$display_file"
}
