#!/usr/bin/env bash
# Runs a command under a virtual X display of its own. Xvfb picks a free
# display number itself (-displayfd), so tests running side by side never
# race for one.
set -euo pipefail
dir=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$dir"' EXIT
mkfifo "$dir/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
read -r number <"$dir/display" || { cat "$dir/xvfb.log" >&2; exit 1; }
DISPLAY=":$number" "$@"
