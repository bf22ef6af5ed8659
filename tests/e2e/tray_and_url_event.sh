#!/usr/bin/env bash
# The real program on a desktop: it starts with a tray host, shows its tray menu, and a second
# launch with a corvat: link hands the link to the running copy and exits. Run inside
# scripts/session (its own display, session bus and keyring).
#   tray_and_url_event.sh PROGRAM ARTIFACT_FOLDER
set -euo pipefail
program="$1"
artifacts="$2"
mkdir -p "$artifacts"
work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A home of its own, so that nothing of the user's is read or written.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"

# A tray host along the top edge of the screen.
trayer --edge top --align left --widthtype pixel --width 120 --heighttype pixel --height 28 \
  --transparent false --tint 0xdddddd >"$work/trayer.log" 2>&1 &
pids+=($!)
sleep 1

"$program" >"$work/first.log" 2>&1 &
first=$!
pids+=($first)
# The tray icon is embedded once the program is up.
for _ in $(seq 1 100); do
  xwininfo -root -tree 2>/dev/null | grep -qi corvat && break
  sleep 0.1
done
kill -0 "$first" 2>/dev/null || fail "the program did not keep running: $(cat "$work/first.log")"

# The tray menu, opened as a user would, and kept as a picture.
sleep 0.5
xdotool mousemove 14 14 click 3
sleep 1
import -window root "$artifacts/tray-menu.png"
xdotool key Escape

# A second launch hands its link over and ends at once; the first copy goes on alone.
start=$(date +%s%N)
timeout 10 "$program" 'corvat://add?url=https%3A%2F%2Fexample.com%2Fpage&title=An%20example' \
  >"$work/second.log" 2>&1 || fail "the second launch failed: $(cat "$work/second.log")"
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
kill -0 "$first" 2>/dev/null || fail "the first copy stopped"
[ "$(pgrep -c -f "^$program" || true)" -eq 1 ] || fail "more than one copy is running"
echo "second launch handed its link over in ${elapsed} ms"

# Without a link, a second launch asks the running copy to bring its window back.
timeout 10 "$program" >"$work/third.log" 2>&1 || fail "the reopen launch failed"
kill -0 "$first" 2>/dev/null || fail "the first copy stopped after a reopen"
echo "1 passed, 0 failed"
