# Shared by the end-to-end runs of the real program: a work folder, the stand-in service, a home
# per run, the program's windows found by their size or title, and signing in as a person would.
# Sourced with the run's arguments: PROGRAM TEST_SERVICE PORT ARTIFACT_FOLDER.
program="$1"
service="$2"
port="$3"
artifacts="$4"
mkdir -p "$artifacts"
work="$(mktemp -d)"
pids=()
log="$work/requests.log"
: >"$log"
stop() { kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; }
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  echo "--- service log:" >&2; cat "$log" >&2 || true
  exit 1
}
user="alice"
password=" pa ss "  # sent as typed, spaces and all

start_service() {
  "$service" "$port" "$log" "$user" "$password" >"$work/service.out" 2>&1 &
  pids+=($!)
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  sleep 1
}
# The desktop notifications the program sends, logged to $work/notifications.log.
watch_notifications() {
  dbus-monitor --session "type='method_call',interface='org.freedesktop.Notifications',member='Notify'" \
    >"$work/notifications.log" 2>&1 &
  pids+=($!)
}
# Starts the program ($running), to be stopped by the run or at its end.
start_program() {
  "$program" >>"$work/program.log" 2>&1 &
  running=$!
  pids+=($running)
}
# Starts the program and signs in; the recorded bookmarks are stored and $list is the list window.
start_signed_in() {
  start_program
  sign_in "$user" "$password"
  wait_for_posts 62
  list="$(wait_for "list window" list_window)"
}
# A home of its own for each run of the program.
use_home() {
  export HOME="$work/$1" XDG_CONFIG_HOME="$work/$1/.config" XDG_DATA_HOME="$work/$1/.local/share"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
}
# The first shown window of the program whose geometry line matches.
program_window() {
  local w
  for w in $(xdotool search --onlyvisible --classname corvat 2>/dev/null || true); do
    if xdotool getwindowgeometry "$w" 2>/dev/null | grep -qE "$1"; then echo "$w"; return 0; fi
  done
  return 0
}
# The login window is the program's 300 x 142 window.
login_window() { program_window "Geometry: 300x142"; }
# The list window is the program's tall window.
list_window() { program_window "Geometry: [0-9]+x([4-9][0-9][0-9]|[1-9][0-9]{3})"; }
titled_window() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true; }
wait_for() {  # wait_for WHAT COMMAND...: the command's output once it is not empty
  local what="$1" found
  shift
  for _ in $(seq 1 100); do
    found="$("$@")"
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  fail "no $what"
}
focus() {
  xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
  sleep 0.3
}
sign_in() {
  local window
  window="$(wait_for "login window" login_window)"
  focus "$window"
  xdotool type --delay 20 "$1"
  xdotool key Tab
  xdotool type --delay 20 "$2"
  xdotool key Return
}
# The editor's Save button sits 12 to 40 px above its bottom edge, 315 to 400 px from its left.
click_save() {
  local WIDTH HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$1" | grep -E '^(WIDTH|HEIGHT)=')"
  xdotool mousemove --window "$1" 357 $((HEIGHT - 26)) click 1
}
store_count() { sqlite3 "$XDG_DATA_HOME/Corvat/Corvat.sqlite" "$1" 2>/dev/null || echo 0; }
wait_for_posts() {
  for _ in $(seq 1 100); do
    [ "$(store_count 'SELECT count(*) FROM Post')" -ge "$1" ] && return 0
    sleep 0.1
  done
  fail "the store does not hold $1 bookmarks"
}
