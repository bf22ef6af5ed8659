#!/usr/bin/env bash
# A new user signs in, as a person would: the real program (built with its service at 127.0.0.1)
# against a stand-in service serving recorded answers. Checks what the service saw, the keychain,
# the store file, and that a restart starts signed in. Run inside scripts/session.
#   login_and_first_sync.sh PROGRAM TEST_SERVICE PORT ARTIFACT_FOLDER
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$@"
start_service

# 1. A wrong password: the window says so and stays.
use_home refused
"$program" >"$work/refused.log" 2>&1 &
refused=$!
pids+=($refused)
wait_for "login window" login_window >/dev/null
import -window root "$artifacts/login-window.png"
sign_in "$user" "wrong"
for _ in $(seq 1 50); do grep -q "user/api_token" "$log" && break; sleep 0.1; done
sleep 0.4
import -window root "$artifacts/login-failed.png"
[ -n "$(login_window)" ] || fail "the login window closed after a refused sign-in"
grep -q "posts/update" "$log" && fail "a refused sign-in went on to sync"
stop "$refused"
: >"$log"

# 2. The right password: signed in, token in the keychain, the bookmarks in the store.
use_home alice
"$program" >"$work/alice.log" 2>&1 &
first=$!
pids+=($first)
sign_in "$user" "$password"
store="$XDG_DATA_HOME/Corvat/Corvat.sqlite"
for _ in $(seq 1 100); do
  [ -f "$store" ] && [ "$(sqlite3 "$store" 'SELECT count(*) FROM Post' 2>/dev/null || echo 0)" -gt 0 ] && break
  sleep 0.1
done
posts=$(sqlite3 "$store" 'SELECT count(*) FROM Post')
[ "$posts" -eq 62 ] || fail "the store holds $posts bookmarks, not the 62 served"
[ "$(sqlite3 "$store" "SELECT count(*) FROM Post WHERE url='http://hamid.cc'")" -eq 1 ] || fail "a served bookmark is missing"
[ -z "$(login_window)" ] || fail "the login window is still shown after signing in"
sleep 0.5
import -window root "$artifacts/signed-in.png"

basic="Basic $(printf '%s:%s' "$user" "$password" | base64 -w0)"
grep -qF "GET /v1/user/api_token?format=json authorization=$basic" "$log" || fail "sign-in without the Basic header of what was typed"
grep -qE "^GET /v1/posts/update\?auth_token=alice%3AAAAAAAAAAAAAAAAAAAAA&format=json " "$log" || fail "no posts/update with the token"
grep -qE "^GET /v1/posts/all\?auth_token=alice%3AAAAAAAAAAAAAAAAAAAAA&format=json&meta=1&start=0 " "$log" || fail "no posts/all with the token"
[ "$(secret-tool lookup user alice server Corvat 2>/dev/null)" = "alice:AAAAAAAAAAAAAAAAAAAA" ] || fail "the keychain does not hold the token"
stop "$first"

# 3. A restart starts signed in, without the login window, and asks the service at once.
: >"$log"
"$program" >"$work/restart.log" 2>&1 &
again=$!
pids+=($again)
for _ in $(seq 1 50); do grep -q "posts/update" "$log" && break; sleep 0.1; done
grep -q "posts/update" "$log" || fail "the restarted program did not sync"
sleep 0.5
[ -z "$(login_window)" ] || fail "the restarted program shows the login window"
grep -q "user/api_token" "$log" && fail "the restarted program signed in again"
stop "$again"
echo "1 passed, 0 failed"
