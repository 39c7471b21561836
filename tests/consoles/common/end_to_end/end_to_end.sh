#!/usr/bin/env bash
# The host with our echo ROM and one SDL console, as a user meets it: a real
# X window (on a virtual display), keys typed into it, the window read back.
#   end_to_end.sh <tessary> <console module> <window caption> <echo.rom> <consoles_screen_text>
set -euo pipefail
tessary=$1 console=$2 caption=$3 rom=$4 screen_text=$5

work=$(mktemp -d)
pid= xvfb=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# True while tessary runs (an exited child lingers as a zombie until waited for).
running() {
  local state
  state=$(ps -o stat= -p "$pid" 2>/dev/null) && [ "${state#Z}" = "$state" ]
}

fail() {
  echo "FAIL: $*"
  echo "--- standard output"; cat stdout.txt 2>/dev/null || true
  echo "--- standard error"; cat stderr.txt 2>/dev/null || true
  exit 1
}

# A virtual X display of our own: Xvfb picks a free display number and
# writes it once it accepts clients. -noreset: an X server otherwise resets
# whenever its last client leaves, and SDL opens the display twice in a row.
Xvfb -displayfd 3 -noreset -screen 0 1024x768x24 -nolisten tcp 3> display.txt 2> xvfb.log &
xvfb=$!
for _ in $(seq 300); do
  [ -s display.txt ] && break
  kill -0 "$xvfb" 2>/dev/null || fail "Xvfb did not start: $(cat xvfb.log)"
  sleep 0.1
done
[ -s display.txt ] || fail "Xvfb did not start"
export DISPLAY=":$(cat display.txt)"

printf '[System]\nConsole=%s\nCPU=cpu65c02\nBIOS=%s\n' "$console" "$rom" > tessary.ini
SDL_VIDEODRIVER=x11 TESSARY_SCREENSHOT="$work/final.bmp" "$tessary" > stdout.txt 2> stderr.txt &
pid=$!

pattern=$(printf '%s' "$caption" | sed 's/[][()\.^$*+?{}|]/\\&/g')
window=
for _ in $(seq 300); do
  window=$(xdotool search --name "^${pattern}\$" 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  running || fail "tessary ended before its window showed"
  sleep 0.2
done
[ -n "$window" ] || fail "no window named \"$caption\""

# Reads the window until text row <row> shows <text> (padded to 40 columns).
wait_for_row() {
  local row=$1 want seen=
  want=$(printf '%-40s' "$2")
  for _ in $(seq 300); do
    running || fail "tessary ended early"
    xwd -id "$window" -silent > shot.xwd 2>/dev/null || true
    seen=$("$screen_text" shot.xwd "$row" 2>/dev/null || true)
    [ "$seen" = "$want" ] && return 0
    sleep 0.2
  done
  fail "row $row shows \"$seen\", want \"$want\""
}

wait_for_row 0 "TESSARY CONSOLE TEST"
wait_for_row 2 ""

xdotool windowfocus --sync "$window"
# Unshifted letters are the Apple's capitals.
xdotool type --delay 80 "hello"
wait_for_row 2 "HELLO"

# Ctrl+F12 resets the machine when F12 comes up while Ctrl is still down;
# the ROM starts over with a clean row 2.
xdotool keydown ctrl keydown F12 keyup F12 keyup ctrl
wait_for_row 2 ""
wait_for_row 0 "TESSARY CONSOLE TEST"
xdotool type --delay 80 "ok"
wait_for_row 2 "OK"

# Alt+F4 ends the run; the host shuts down normally.
xdotool key alt+F4
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "tessary exited with status $status"
[ ! -s stderr.txt ] || fail "tessary wrote to standard error"
grep -q "^Console is .* Version 0.03\$" stdout.txt || fail "no console entry in the banner"

# The console's own picture at shutdown agrees.
[ -f final.bmp ] || fail "no screenshot at shutdown"
[ "$("$screen_text" final.bmp 2)" = "$(printf '%-40s' OK)" ] || fail "the shutdown screenshot lacks the typed keys"
echo "1 passed, 0 failed"
