#!/usr/bin/env bash
# A Save the service refuses loses nothing: the real program against the stand-in service, which
# refuses the first add of an address holding "refuse-once". The editor comes back with the typed
# address, title and tags and the failure's text; a second Save, which the service takes, stores
# the bookmark. Run inside scripts/session.
#   refused_add.sh PROGRAM TEST_SERVICE PORT ARTIFACT_FOLDER
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$@"
start_service
watch_notifications

use_home refuser
start_signed_in
url="https://example.org/refuse-once"
stored() { store_count "SELECT count(*) FROM Post WHERE url='$url'"; }

# 1. The editor from a link, tags typed, Save: the service refuses it.
: >"$log"
timeout 10 "$program" 'corvat://add?url=https%3A%2F%2Fexample.org%2Frefuse-once&title=Tried%20twice' \
  >>"$work/program.log" 2>&1 || fail "the link's launch failed"
editor="$(wait_for "add window" titled_window "Add Bookmark")"
focus "$editor"
xdotool type --delay 30 "first-try later "
sleep 0.3
click_save "$editor"
for _ in $(seq 1 100); do grep -q "posts/add" "$log" && break; sleep 0.1; done
grep -q "posts/add" "$log" || fail "Save sent no posts/add"
# 2. The editor comes back, as typed, with the failure's text; nothing is stored or read back.
sleep 0.3
editor="$(wait_for "add window back after the refusal" titled_window "Add Bookmark")"
sleep 0.5
import -window root "$artifacts/refused-add-editor-back.png"
import -window "$editor" "$artifacts/refused-add-editor-window.png"
grep -q "posts/get" "$log" && fail "a refused bookmark was read back"
[ "$(stored)" -eq 0 ] || fail "the refused bookmark was stored"
grep -q "The bookmark was not saved" "$work/notifications.log" && fail "the refusal was notified besides the editor"

# 3. Save again: the service takes it now, the editor goes, the bookmark is stored as typed.
: >"$log"
focus "$editor"
click_save "$editor"
for _ in $(seq 1 100); do grep -q "posts/get" "$log" && break; sleep 0.1; done
add_line="$(grep "posts/add" "$log" || true)"
[ -n "$add_line" ] || fail "the second Save sent no posts/add"
echo "$add_line" | grep -q "url=https%3A%2F%2Fexample.org%2Frefuse-once" || fail "the second Save lost the address"
echo "$add_line" | grep -q "description=Tried%20twice" || fail "the second Save lost the title"
echo "$add_line" | grep -qE "tags=first-try(%20|\+)later" || fail "the second Save lost the typed tags"
for _ in $(seq 1 50); do [ "$(stored)" -eq 1 ] && break; sleep 0.1; done
[ "$(stored)" -eq 1 ] || fail "the bookmark saved the second time is not stored"
[ "$(store_count "SELECT title FROM Post WHERE url='$url'")" = "Tried twice" ] || fail "the stored title is not the typed one"
[ "$(store_count "SELECT count(*) FROM PostTag JOIN Post ON Post.id = PostTag.post_id JOIN Tag ON Tag.id = PostTag.tag_id WHERE Post.url = '$url' AND Tag.title IN ('first-try', 'later')")" -eq 2 ] ||
  fail "the typed tags are not stored"
[ -z "$(titled_window "Add Bookmark")" ] || fail "the add window stayed open after the accepted Save"
sleep 0.5
import -window root "$artifacts/refused-add-saved.png"
stop "$running"
echo "1 passed, 0 failed"
