#!/usr/bin/env bash
# A signed-in user works the preferences and the about window, as a person would, with the real
# program started from a folder whose path holds a space: Preferences from the list window's menu
# bar, launch at login on and off, addresses shown in the list, the Dock icon hidden, a recorded
# add-bookmark hot key, About twice, and Log out from the account pane, which starts the program
# anew signed out with nothing of the account left. Run inside scripts/session.
#   preferences_and_logout.sh PROGRAM TEST_SERVICE PORT ARTIFACT_FOLDER
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$@"
built="$program"

# The program and what it needs beside it, in a folder with a space in its path.
apps="$work/Corvat Apps"
mkdir -p "$apps"
cp "$built" "$apps/corvat"
cp "$(dirname "$built")/browser" "$apps/browser"
program="$apps/corvat"

start_service
use_home prefs
store="$XDG_DATA_HOME/Corvat/Corvat.sqlite"
autostart="$XDG_CONFIG_HOME/autostart"

start_signed_in
sleep 0.8

shot() { import -window root "$artifacts/$1.png"; }
# Clicks at a point of a window, given relative to its top left corner.
click_in() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.4; }
# The window's place on the screen as shell variables left, top, width, height.
place() {
  local info
  info="$(xwininfo -id "$1")"
  left="$(echo "$info" | sed -n 's/.*Absolute upper-left X: *//p')"
  top="$(echo "$info" | sed -n 's/.*Absolute upper-left Y: *//p')"
  width="$(echo "$info" | sed -n 's/.*Width: *//p')"
  height="$(echo "$info" | sed -n 's/.*Height: *//p')"
}
# The heights of the list's first rows as drawn: the rows are parted by lines of their own colour,
# looked for in a column near the window's right edge, left of the scroll bar.
row_heights() {
  local picture="$work/rows.png" previous="" y
  place "$list"
  import -window root "$picture"
  convert "$picture" -crop "1x$((height - 80))+$((left + width - 22))+$((top + 80))" +repage txt:- |
    awk '/#2C3E50/ { split($1, at, "[,:]"); print at[2] }' | while read -r y; do
      [ -n "$previous" ] && printf '%s ' $((y - previous))
      previous="$y"
    done
}
# The autostart entries of this program, one path a line.
autostart_entries() { grep -lF "corvat" "$autostart"/*.desktop 2>/dev/null || true; }
# The General pane's controls, from the window's top left corner (the layout is fixed).
general_pane() { click_in "$prefs" 35 32; }
account_pane() { click_in "$prefs" 100 35; }
add_recorder() { click_in "$prefs" 191 123; }
show_url_box() { click_in "$prefs" 26 158; }
hide_dock_box() { click_in "$prefs" 26 184; }
launch_box() { click_in "$prefs" 26 262; }
# The main menu in the list window's menu bar: its first entry is About, the second Preferences.
main_menu() {
  focus "$list"
  click_in "$list" 30 10
  xdotool key "$@"
}

# 1. Preferences from the list window's menu bar.
main_menu Down Down Return
prefs="$(wait_for "preferences window" titled_window "Preferences")"
sleep 0.5
shot prefs-general

# 2. Launch at login writes an autostart entry that runs this program; a second click removes it.
launch_box
for _ in $(seq 1 30); do [ -n "$(autostart_entries)" ] && break; sleep 0.1; done
entry="$(autostart_entries)"
[ "$(echo "$entry" | grep -c .)" -eq 1 ] || fail "launch at login made no autostart entry (or more than one)"
shot prefs-launch-at-login
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
# The Exec value read back by the Desktop Entry quoting rules, which the shell's double quotes share.
eval "set -- $exec_line"
[ "$1" = "$program" ] || fail "the autostart entry runs '$1', not '$program' (Exec=$exec_line)"
[ -x "$1" ] || fail "the autostart entry's program is not there"
launch_box
sleep 0.3
[ -z "$(autostart_entries)" ] || fail "a second click left the autostart entry"

# 3. Showing the addresses makes the list's rows taller.
before="$(row_heights)"
show_url_box
sleep 0.8
after="$(row_heights)"
shot list-with-urls
echo "row heights without addresses: $before; with: $after"
read -r -a b <<<"$before"
read -r -a a <<<"$after"
[ "${#b[@]}" -ge 3 ] && [ "${#a[@]}" -ge 3 ] || fail "no rows found on the list's picture"
for i in 0 1 2; do
  [ "${a[$i]}" -gt "${b[$i]}" ] || fail "row $i is not taller with addresses shown ($before -> $after)"
done
grep -q "CVTDefaultsShowUrl=true" "$XDG_CONFIG_HOME/Corvat/CorvatGroup.ini" || fail "the show-URL setting was not stored"

# 4. Hiding the Dock icon keeps the program's windows off the taskbar.
skips_taskbar() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
skips_taskbar "$list" && fail "the list window is off the taskbar before the setting"
hide_dock_box
for _ in $(seq 1 30); do skips_taskbar "$list" && break; sleep 0.1; done
skips_taskbar "$list" || fail "the list window does not skip the taskbar with the Dock icon hidden"
skips_taskbar "$prefs" || fail "the preferences window does not skip the taskbar with the Dock icon hidden"
grep -q "KCVTDefaultsHideDockIcon=true" "$XDG_CONFIG_HOME/Corvat/CorvatGroup.ini" || fail "the Dock setting was not stored"
sleep 1.2  # the proper window comes back a second later
shot prefs-dock-hidden
general_pane

# 5. About shows the program's name and version; a second About shows that same window.
about_windows() { program_window "Geometry: 320x" ; }
count_about() {
  local w n=0
  for w in $(xdotool search --onlyvisible --classname corvat 2>/dev/null || true); do
    xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: 320x" && n=$((n + 1))
  done
  echo "$n"
}
main_menu Down Return
about="$(wait_for "about window" about_windows)"
sleep 0.5
shot about
[ "$(xdotool getwindowname "$about")" = "Corvat" ] || fail "the about window is not named after the program"
main_menu Down Return
sleep 0.8
[ "$(count_about)" -eq 1 ] || fail "a second About made another window"
[ "$(about_windows)" = "$about" ] || fail "a second About showed another window"
focus "$about"
xdotool key alt+F4
sleep 0.3

# 6. Ctrl-comma brings the preferences back once they were closed.
focus "$prefs"
xdotool key alt+F4
for _ in $(seq 1 30); do [ -z "$(titled_window "Preferences")" ] && break; sleep 0.1; done
[ -z "$(titled_window "Preferences")" ] || fail "the preferences window did not close"
focus "$list"
xdotool key ctrl+comma
prefs="$(wait_for "preferences window after Ctrl-comma" titled_window "Preferences")"
sleep 0.4

# 7. Ctrl-Alt-K recorded as the add-bookmark hot key is stored, and pressing it opens the editor.
add_recorder
xdotool key ctrl+alt+k
for _ in $(seq 1 30); do grep -q "KCVTDefaultsAddPostShortcut=Ctrl+Alt+K" "$XDG_CONFIG_HOME/Corvat/Corvat.ini" && break; sleep 0.1; done
grep -q "KCVTDefaultsAddPostShortcut=Ctrl+Alt+K" "$XDG_CONFIG_HOME/Corvat/Corvat.ini" ||
  fail "the recorded hot key was not stored: $(cat "$XDG_CONFIG_HOME/Corvat/Corvat.ini")"
sleep 0.3
shot prefs-hot-key
focus "$list"
xdotool key ctrl+alt+k
editor="$(wait_for "add window from the hot key" titled_window "Add Bookmark")"
sleep 0.4
shot hot-key-editor

# 8. The account pane shows the user; Log out -> OK starts the program anew, signed out, with
#    nothing of the account left (the open editor goes with it).
[ -n "$(secret-tool lookup user "$user" server Corvat 2>/dev/null || true)" ] || fail "no token in the keychain before Log out"
focus "$prefs"
account_pane
sleep 0.4
shot prefs-account
click_in "$prefs" 58 128
sheet="$(wait_for "log-out question" titled_window "Warning")"
sleep 0.3
shot logout-question
focus "$sheet"
xdotool key Return
for _ in $(seq 1 100); do kill -0 "$running" 2>/dev/null || break; sleep 0.1; done
kill -0 "$running" 2>/dev/null && fail "the program did not quit after Log out"
relaunched="$(wait_for "login window after the relaunch" login_window)"
pids+=("$(xdotool getwindowpid "$relaunched")")
sleep 0.5
shot relaunched-login
for table in Post Tag Repo User; do
  [ "$(sqlite3 "$store" "SELECT count(*) FROM $table")" -eq 0 ] || fail "the store still holds a $table after Log out"
done
[ -z "$(secret-tool lookup user "$user" server Corvat 2>/dev/null || true)" ] || fail "the keychain still holds the token"
[ -z "$(titled_window "Add Bookmark")" ] || fail "the editor outlived the logout"
echo "1 passed, 0 failed"
