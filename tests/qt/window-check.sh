#!/usr/bin/env bash
# Starts the real window program on a virtual X display and checks what X11 shows of it:
#
# - the main window: its title exactly the application's, a client area of 514 x 168 pixels, its
#   outer frame centred on the screen, and the window manager asked for the system menu, the
#   maximise box and close, never for a minimise box;
# - the browse button's file dialog, titled in the language of the session (Qt's own texts);
# - a message box titled exactly "ぽぷらん", and an error report titled exactly with the
#   application's title (Qt must add nothing to the titles it is given).
#
# Without a window manager the outer frame is the client area. With --window-manager, fluxbox
# frames the windows: it honours the program's minimise and maximise wishes and publishes the
# frame's size and the actions it allows. Screenshots land in OUTPUT_DIR.
#
# usage: window-check.sh [--window-manager] [--lang LANG] POPURAN_BINARY OUTPUT_DIR
set -euo pipefail

# The whole check is bounded, whatever hangs.
if [[ -z "${WINDOW_CHECK_BOUNDED:-}" ]]; then
  exec timeout --kill-after=5 150 env WINDOW_CHECK_BOUNDED=1 bash "$0" "$@"
fi

usage() {
  echo "usage: $0 [--window-manager] [--lang LANG] POPURAN_BINARY OUTPUT_DIR" >&2
  exit 2
}
with_wm=false
lang=C.UTF-8
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --window-manager) with_wm=true ;;
    --lang) [[ $# -ge 2 ]] || usage; lang=$2; shift ;;
    *) usage ;;
  esac
  shift
done
[[ $# -eq 2 ]] || usage
binary=$1
out_dir=$2
mkdir -p "$out_dir"
rm -f "$out_dir"/window-check*.png

readonly screen_width=1024 screen_height=768
# The titles are the program's own texts, read from where they are defined.
messages=$(dirname "$0")/../../src/app/Messages.h
text_of() { sed -n "/$1 =/{:a;/;/!{N;ba};p}" "$messages" | grep -o '"[^"]*"' | tr -d '"\n'; }
title=$(text_of kApplicationTitle)
caption=$(text_of kMessageCaption)
[[ -n $title && -n $caption ]] || { echo "window-check: no titles in $messages" >&2; exit 1; }
# Qt's file dialog for opening, in the session's language.
case $lang in
  ja*) dialog_title="開く" ;;
  *) dialog_title="Open" ;;
esac

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  for pid in "$app_pid" "$wm_pid" "$xvfb_pid"; do
    if [[ -n "$pid" ]]; then kill "$pid" 2>/dev/null || true; fi
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "window-check: $*" >&2
  if [[ -n "${DISPLAY:-}" ]]; then import -window root "$out_dir/window-check-failure.png" || true; fi
  [[ -s "$work/app.log" ]] && sed 's/^/  program: /' "$work/app.log" >&2
  exit 1
}

# Xvfb picks a free display number itself and writes it to the given descriptor. Two checks
# that start at once (CTest runs them side by side) can race for the same number, and then the
# one that lost may name a display it cannot be reached on; so the display is tried, and a new
# server started when it does not answer.
for attempt in 1 2 3; do
  rm -f "$work/display"
  Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp \
    3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.1
  done
  [[ -s "$work/display" ]] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
  answered=false
  for _ in $(seq 50); do
    if xprop -root >/dev/null 2>&1; then answered=true; break; fi
    sleep 0.1
  done
  $answered && break
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  ((attempt < 3)) || fail "the display $DISPLAY does not answer: $(cat "$work/xvfb.log")"
done

if $with_wm; then
  # A configuration of its own, made before its first start so that it keeps it: no toolbar, no
  # wallpaper, one workspace, and titles in a font that has the Japanese characters.
  mkdir -p "$work/.fluxbox"
  printf '%s\n' "session.configVersion: 13" "session.screen0.toolbar.visible: false" \
    "session.screen0.workspaces: 1" "session.styleOverlay: $work/.fluxbox/overlay" \
    >"$work/.fluxbox/init"
  printf '%s\n' "background: none" "*font: IPAPGothic-10" "window.font: IPAPGothic-10" >"$work/.fluxbox/overlay"
  HOME=$work LC_ALL=C.UTF-8 fluxbox -rc "$work/.fluxbox/init" >"$work/wm.log" 2>&1 &
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' ||
    fail "the window manager did not start: $(cat "$work/wm.log")"
fi

# The program writes its intermediate files into its own folder or a cache folder; keep those
# out of the user's home.
env LANG="$lang" LANGUAGE= LC_ALL= LC_MESSAGES= XDG_CACHE_HOME="$work/cache" \
  QT_QPA_PLATFORM=xcb "$binary" >"$work/app.log" 2>&1 &
app_pid=$!

# A property of a window as xprop prints it, without the name in front.
property() { xprop -id "$1" -notype "$2" | sed 's/^[^=:]*[=:] *//'; }
# A window's title as X11 shows it: _NET_WM_NAME, which Qt sets from the title it was given.
shown_title() { property "$1" _NET_WM_NAME | sed 's/^"\(.*\)"$/\1/'; }

window=$(timeout 20 xdotool search --sync --onlyvisible --classname popuran | head -n1) ||
  fail "no window appeared"
[[ -n "$window" ]] || fail "no window appeared"

name=$(shown_title "$window")
[[ "$name" == "$title" ]] || fail "title is '$name', expected '$title'"

# The client area and where the outer frame stands once the window manager has framed it: the
# window centres itself by the frame, so wait for that to settle.
frame_extents() {  # left right top bottom, or zeros without a frame
  local extents
  extents=$(property "$window" _NET_FRAME_EXTENTS 2>/dev/null | tr -d ' ')
  [[ $extents =~ ^[0-9]+,[0-9]+,[0-9]+,[0-9]+$ ]] || extents=0,0,0,0
  tr ',' ' ' <<<"$extents"
}
placement() {
  local info left right top bottom
  info=$(xwininfo -id "$window")
  read -r left right top bottom < <(frame_extents)
  width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
  outer_width=$((width + left + right))
  outer_height=$((height + top + bottom))
  outer_left=$(($(awk '/Absolute upper-left X:/ {print $4}' <<<"$info") - left))
  outer_top=$(($(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info") - top))
  expected_left=$(((screen_width - outer_width) / 2))
  expected_top=$(((screen_height - outer_height) / 2))
}
centred=false
for _ in $(seq 50); do
  sleep 0.2
  placement
  if $with_wm && [[ $outer_height == "$height" ]]; then continue; fi  # not framed yet
  if [[ $outer_left == "$expected_left" && $outer_top == "$expected_top" ]]; then
    centred=true
    break
  fi
done
[[ "$width" == 514 && "$height" == 168 ]] || fail "client area is ${width}x${height}, expected 514x168"
$centred || fail "outer frame ${outer_width}x${outer_height} at $outer_left,$outer_top, expected" \
  "$expected_left,$expected_top"
# It stays there.
sleep 1
placement
[[ $outer_left == "$expected_left" && $outer_top == "$expected_top" ]] ||
  fail "the frame moved on to $outer_left,$outer_top"

# The Motif hints tell every window manager which buttons and functions the window wants:
# functions and decorations, each a bit set.
read -r _ functions decorations _ < <(property "$window" _MOTIF_WM_HINTS | tr -d ',')
readonly mwm_minimize_function=0x08 mwm_maximize_function=0x10 mwm_close_function=0x20
readonly mwm_menu_decoration=0x10 mwm_minimize_decoration=0x20 mwm_maximize_decoration=0x40
((functions & mwm_minimize_function || decorations & mwm_minimize_decoration)) &&
  fail "the window asks for a minimise box (_MOTIF_WM_HINTS $functions $decorations)"
((functions & mwm_maximize_function && functions & mwm_close_function)) ||
  fail "the window does not ask for maximise and close (_MOTIF_WM_HINTS functions $functions)"
((decorations & mwm_menu_decoration && decorations & mwm_maximize_decoration)) ||
  fail "the window does not ask for the system menu and maximise box (decorations $decorations)"
if $with_wm; then
  actions=$(property "$window" _NET_WM_ALLOWED_ACTIONS)
  grep -q _NET_WM_ACTION_MINIMIZE <<<"$actions" && fail "the window can be minimised: $actions"
  grep -q _NET_WM_ACTION_CLOSE <<<"$actions" || fail "the window cannot be closed: $actions"
fi
import -window root "$out_dir/window-check.png" || fail "screenshot failed"

# The program's windows other than the main one: the dialog it has open.
dialog_window() {
  local id
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --classname popuran 2>/dev/null); do
      if [[ $id != "$window" ]]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}
dialog_gone() {  # window, what it is
  for _ in $(seq 100); do
    xdotool search --onlyvisible --classname popuran 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
  fail "the $2 did not close"
}
keys() { xdotool key --clearmodifiers --delay 30 "$@"; }
# Gives a window the keyboard: through the window manager when one runs.
focus() {
  if $with_wm; then xdotool windowactivate --sync "$1"; else xdotool windowfocus --sync "$1"; fi
}
# Checks the title of the dialog that is open, takes a picture of it and answers it with a key.
check_dialog() {  # expected title, what it is, picture name, key that closes it
  local dialog shown
  dialog=$(dialog_window) || fail "no $2 appeared"
  sleep 0.5
  shown=$(shown_title "$dialog")
  [[ $shown == "$1" ]] || fail "the $2 is titled '$shown', expected '$1'"
  import -window root "$out_dir/window-check-$3.png" || fail "screenshot failed"
  focus "$dialog"
  keys "$4"
  dialog_gone "$dialog" "$2"
}

# The keyboard starts in the index field; the tab order is the index field, its browse button,
# the companion field, its browse button, the run button.
focus "$window"
keys Tab space
check_dialog "$dialog_title" "file dialog" dialog Escape

# Run with an empty index field: the warning that it is not found.
keys Tab Tab Tab space
check_dialog "$caption" "message box" message Return

# An index whose records are cut off ends the run with an error report, after the confirmation.
mkdir -p "$work/archive" "$work/companion"
printf 'PACK\001\000\000\000' >"$work/archive/TH2Data.000"
: >"$work/archive/TH2Data.001"
: >"$work/companion/Kobitone.exe"
keys Tab
xdotool type --delay 20 "$work/archive/TH2Data.000"
keys Tab Tab ctrl+a
xdotool type --delay 20 "$work/companion/Kobitone.exe"
keys Tab Tab space
check_dialog "$caption" "confirmation" confirmation Return
check_dialog "$title" "error report" error Return

kill -0 "$app_pid" 2>/dev/null || fail "the program ended by itself"
if grep -qE 'AddressSanitizer|runtime error:' "$work/app.log"; then
  fail "the sanitizers reported"
fi

echo "window-check: '$name' ${width}x${height}, frame ${outer_width}x${outer_height} at" \
  "$outer_left,$outer_top; dialogs '$dialog_title', '$caption', '$title'; screenshots in $out_dir"
