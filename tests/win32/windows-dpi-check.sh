#!/usr/bin/env bash
# Runs the native window at 96 and 192 DPI under wine: a screenshot at each DPI
# (BUILD/popuran-window-96dpi.png, BUILD/popuran-window-192dpi.png), and the window's client
# area as X11 sees it, which must be the form's 514 x 168 scaled by DPI/96.
#
#   windows-dpi-check.sh BUILD
#
# BUILD is the Windows cross build. scripts/windows-test.sh calls it with its wine prefix,
# locale and wine server already set up (WINEPREFIX, LOCPATH, LANG exported). Wine takes its DPI
# from the prefix's registry (HKCU\Control Panel\Desktop, LogPixels) when a program starts; the
# value the prefix had is put back at the end. The display must be large enough for the window
# at 200 %.
set -euo pipefail
build=${1:?usage: windows-dpi-check.sh BUILD}
window_exe=$build/src/win32/popuran.exe
for tool in wine Xvfb xwininfo import identify; do
  command -v "$tool" >/dev/null || { echo "windows-dpi-check: $tool is missing" >&2; exit 1; }
done
[[ -n ${WINEPREFIX:-} && -x $window_exe ]] ||
  { echo "windows-dpi-check: needs WINEPREFIX and $window_exe" >&2; exit 1; }

xvfb_pid=
desktop_key='HKCU\Control Panel\Desktop'
previous_dpi=
pids=()
finish() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [[ -n $previous_dpi ]]; then
    wine reg add "$desktop_key" /v LogPixels /t REG_DWORD /d "$((previous_dpi))" /f >/dev/null 2>&1 || true
  else
    wine reg delete "$desktop_key" /v LogPixels /f >/dev/null 2>&1 || true
  fi
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap finish EXIT

# The caller's display when it has one: a wine server that is already running keeps its desktop
# on the display it started on, and the window would open there. Otherwise one of our own,
# started before the first wine program, for the same reason.
if [[ -z ${DISPLAY:-} ]]; then
  # shellcheck source=tests/win32/virtual-display.sh
  source "$(dirname "$0")/virtual-display.sh"
  start_virtual_display 1800x1100 windows-dpi-check
fi

# A new prefix has no such value: the query fails, and there is nothing to put back.
previous_dpi=$({ wine reg query "$desktop_key" /v LogPixels 2>/dev/null || true; } | tr -d '\r' |
  awk '$1 == "LogPixels" {print $3}')

# The size of the window program's main window on a bare X server, where wine makes an X window
# of the client area alone (it leaves the frame to a window manager): "WIDTHxHEIGHT".
client_size() {
  xwininfo -root -tree 2>/dev/null |
    awk '/\("popuran.exe" "popuran.exe"\)/ && !/"Default IME"/ {
           for (i = 1; i <= NF; i++) if ($i ~ /^[0-9]+x[0-9]+\+/) { split($i, a, "+"); print a[1]; exit }
         }'
}

# DPI and the client area that goes with it.
for case in 96:514x168 192:1028x336; do
  dpi=${case%%:*} expected=${case#*:}
  wine reg add "$desktop_key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1

  # The picture: inside wine's own desktop, which draws the frame and caption.
  shot=$build/popuran-window-${dpi}dpi.png
  rm -f "$shot"
  (cd "$build" && exec timeout 120 wine explorer "/desktop=popuran-$dpi,1600x1000" \
    src/win32/popuran.exe >/dev/null 2>&1) &
  pids+=($!)
  colours=0
  for _ in $(seq 60); do
    sleep 1
    import -window root -crop 1600x1000+0+0 +repage "$shot" 2>/dev/null || continue
    colours=$(identify -format %k "$shot")
    [[ $colours -gt 8 ]] && break
  done
  sleep 2  # let the text and the caret settle
  import -window root -crop 1600x1000+0+0 +repage "$shot"
  kill "${pids[-1]}" 2>/dev/null || true
  [[ $colours -gt 8 ]] || { echo "windows-dpi-check: the window did not show at $dpi DPI" >&2; exit 1; }

  # The client area: the same program on the bare X server.
  (cd "$build" && exec timeout 120 wine src/win32/popuran.exe >/dev/null 2>&1) &
  pids+=($!)
  size=
  for _ in $(seq 60); do
    sleep 1
    size=$(client_size)
    [[ -n $size ]] && break
  done
  kill "${pids[-1]}" 2>/dev/null || true
  [[ $size == "$expected" ]] ||
    { echo "windows-dpi-check: at $dpi DPI the client area is '$size', not $expected" >&2; exit 1; }
  echo "windows-dpi-check: $dpi DPI: client area $size, screenshot in $shot"
  # Let the window go before the next DPI's run looks for it.
  for _ in $(seq 30); do [[ -z $(client_size) ]] && break; sleep 1; done
done
