#!/usr/bin/env bash
# A signed-in user works the list window and the editor, as a person would, with the real program
# against the stand-in service: the recorded bookmarks listed (addresses hidden and shown), the
# shortcut hints, a corvat: link opening the editor, saving a new bookmark and seeing it listed,
# editing it from the list, and a bookmark the service refuses. Run inside scripts/session.
#   list_and_editor.sh PROGRAM TEST_SERVICE PORT ARTIFACT_FOLDER
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$@"
start_service
watch_notifications

use_home lister

# 1. Signed in, the recorded bookmarks are listed; then with their addresses shown.
start_signed_in
sleep 0.8
import -window root "$artifacts/list-urls-hidden.png"

stop "$running"
mkdir -p "$XDG_CONFIG_HOME/Corvat"
printf '[General]\nCVTDefaultsShowUrl=true\n' >>"$XDG_CONFIG_HOME/Corvat/CorvatGroup.ini"
start_program
list="$(wait_for "list window after a restart" list_window)"
sleep 0.8
import -window root "$artifacts/list-urls-shown.png"

# 2. Holding the left Ctrl key shows the shortcut hints.
focus "$list"
xdotool keydown Control_L
sleep 0.5
import -window root "$artifacts/list-shortcut-hints.png"
xdotool keyup Control_L

# 3. A corvat: link opens the editor with its address and title; tags typed, Save.
: >"$log"
timeout 10 "$program" 'corvat://add?url=https%3A%2F%2Fexample.org%2Fnew-page&title=A%20new%20page' \
  >>"$work/program.log" 2>&1 || fail "the link's launch failed"
editor="$(wait_for "add window" titled_window "Add Bookmark")"
focus "$editor"
xdotool type --delay 30 "e2e-tag reading "
sleep 0.3
import -window root "$artifacts/editor-add.png"
click_save "$editor"
for _ in $(seq 1 100); do grep -q "posts/get" "$log" && break; sleep 0.1; done
add_line="$(grep "posts/add" "$log" || true)"
[ -n "$add_line" ] || fail "Save sent no posts/add"
echo "$add_line" | grep -q "url=https%3A%2F%2Fexample.org%2Fnew-page" || fail "posts/add without the link's address"
echo "$add_line" | grep -q "description=A%20new%20page" || fail "posts/add without the link's title"
echo "$add_line" | grep -qE "tags=e2e-tag(%20|\+)reading" || fail "posts/add without the typed tags"
grep -q "posts/get?.*url=https%3A%2F%2Fexample.org%2Fnew-page" "$log" || fail "the saved bookmark was not read back"
for _ in $(seq 1 50); do
  [ "$(store_count "SELECT count(*) FROM Post WHERE url='https://example.org/new-page'")" -eq 1 ] && break
  sleep 0.1
done
[ "$(store_count "SELECT count(*) FROM Post WHERE url='https://example.org/new-page'")" -eq 1 ] ||
  fail "the saved bookmark is not stored"
[ -z "$(titled_window "Add Bookmark")" ] || fail "the add window stayed open after Save"
sleep 0.5
import -window root "$artifacts/list-after-add.png"

# 4. The new bookmark is the list's first row: Down from the search field selects it, Space edits.
focus "$list"
xdotool key Down
sleep 0.2
xdotool key space
edit="$(wait_for "edit window" titled_window "Edit Bookmark")"
sleep 0.3
import -window root "$artifacts/editor-edit.png"
# An edit changes the bookmark on the service: one more tag, Save, and the record is read back.
: >"$log"
focus "$edit"
xdotool type --delay 30 "edited "
click_save "$edit"
for _ in $(seq 1 100); do grep -q "posts/get" "$log" && break; sleep 0.1; done
edit_line="$(grep "posts/add" "$log" || true)"
echo "$edit_line" | grep -q "url=https%3A%2F%2Fexample.org%2Fnew-page" || fail "the edit did not send the bookmark's address"
echo "$edit_line" | grep -qE "tags=e2e-tag(%20|\+)reading(%20|\+)edited" || fail "the edit did not send the added tag"
grep -q "posts/get" "$log" || fail "the edited bookmark was not read back"
for _ in $(seq 1 50); do
  [ "$(store_count "SELECT count(*) FROM PostTag JOIN Tag ON Tag.id = PostTag.tag_id WHERE Tag.title = 'edited'")" -eq 1 ] && break
  sleep 0.1
done
[ "$(store_count "SELECT count(*) FROM PostTag JOIN Tag ON Tag.id = PostTag.tag_id WHERE Tag.title = 'edited'")" -eq 1 ] ||
  fail "the edited tag is not stored"
[ -z "$(titled_window "Edit Bookmark")" ] || fail "the edit window stayed open after Save"
sleep 0.5
import -window root "$artifacts/list-after-edit.png"

# 5. A bookmark the service refuses is not stored, and the editor comes back to tell why.
: >"$log"
timeout 10 "$program" 'corvat://add?url=https%3A%2F%2Fexample.org%2Frefused&title=Refused' \
  >>"$work/program.log" 2>&1 || fail "the second link's launch failed"
editor="$(wait_for "add window" titled_window "Add Bookmark")"
focus "$editor"
posts_before="$(store_count 'SELECT count(*) FROM Post')"
click_save "$editor"
for _ in $(seq 1 100); do grep -q "posts/add" "$log" && break; sleep 0.1; done
grep -q "posts/add" "$log" || fail "the refused bookmark was not sent"
sleep 0.5
[ -n "$(titled_window "Add Bookmark")" ] || fail "the add window did not come back after the refusal"
grep -q "The bookmark was not saved" "$work/notifications.log" && fail "the refusal was notified besides the editor"
grep -q "posts/get" "$log" && fail "a refused bookmark was read back"
[ "$(store_count "SELECT count(*) FROM Post WHERE url='https://example.org/refused'")" -eq 0 ] ||
  fail "the refused bookmark was stored"
[ "$(store_count 'SELECT count(*) FROM Post')" -eq "$posts_before" ] || fail "a refused add changed the store"
sleep 0.5
import -window root "$artifacts/refused-add.png"
stop "$running"
echo "1 passed, 0 failed"
