#!/usr/bin/env bash
# A signed-in user works the list window's tag panel, filter bar and clipboard banner, as a person
# would, with the real program against the stand-in service: Ctrl-T opens the tag panel, a tag
# chosen there filters the list and titles the window, a second tag narrows it, a row's tag pill
# opens the filter bar, the bar's pill closes it, a narrower window lays a bar of several pills out
# on more rows, and a URL put on the clipboard is offered in the banner when the window is
# activated, goes by itself, and its Add opens the add window on the URL. Every state is
# photographed and its colours are checked on the pixels. Run inside scripts/session.
#   tags_and_banner.sh PROGRAM TEST_SERVICE PORT ARTIFACT_FOLDER
set -euo pipefail
source "$(dirname "$0")/e2e_lib.sh" "$@"
start_service
use_home tagger

# The colours drawn, as ImageMagick names them.
TAG_TABLE="#2C3E50"     # the tag list's table, RGB(44,62,80)
TAG_SELECTED="#16A085"  # a selected tag row and a row's tag pill, RGB(22,160,133)
BAR="#1ABC9C"           # the filter bar, RGB(26,188,156)
BAR_PILL="#34495E"      # a pill on the bar, and the list's own colour, RGB(52,73,94)
BANNER="#E74C3C"        # the clipboard banner, RGB(231,76,60)

shot() { sleep "${2:-0.4}"; import -window "$list" "$artifacts/$1.png"; echo "$artifacts/$1.png"; }
pixel() {  # pixel FILE X Y: the colour there as #RRGGBB
  convert "$1" -format "%[hex:p{$2,$3}]" info: | cut -c1-6 | sed 's/^/#/'
}
expect_pixel() {  # expect_pixel FILE X Y COLOUR WHAT
  local found
  found="$(pixel "$1" "$2" "$3")"
  [ "${found^^}" = "$4" ] || fail "$5: $4 expected at ($2, $3) of $(basename "$1"), found $found"
}
count_colour() {  # count_colour FILE X Y W H COLOUR: pixels of that colour in the rectangle
  convert "$1" -crop "${4}x${5}+${2}+${3}" +repage -fill black +opaque "$6" -fill white -opaque "$6" \
    -format "%[fx:round(mean*w*h)]" info:
}
click_at() { xdotool mousemove --window "$list" "$1" "$2" click 1; }
title() { xdotool getwindowname "$list" 2>/dev/null || true; }
# An empty window title shows as the program's name.
expect_title() {
  local want="${1:-Corvat}"
  for _ in $(seq 1 30); do [ "$(title)" = "$want" ] && return 0; sleep 0.1; done
  fail "the window title is \"$(title)\", not \"$want\""
}
# The x ranges (start end) of the runs of a colour along row y of a picture.
runs_along() {
  convert "$1" -crop "${WIDTH}x1+0+$2" +repage txt:- | awk -v c="$3" 'NR > 1 {
    split($1, xy, ","); x = xy[1] + 0; hit = (toupper($3) == c)
    if (hit && !inrun) { start = x; inrun = 1 }
    if (!hit && inrun) { print start, x - 1; inrun = 0 }
  } END { if (inrun) print start, x }'
}
start_signed_in
xdotool windowsize "$list" 375 1000
sleep 0.5
focus "$list"
eval "$(xdotool getwindowgeometry --shell "$list" | grep -E '^(WIDTH|HEIGHT)=')"

# 1. Ctrl-T unfolds the tag panel: "All", "Untagged", then the served tags by title.
xdotool key ctrl+t
panel="$(shot tags-panel 1.0)"
top="$(convert "$panel" -crop "1x${HEIGHT}+3+0" +repage txt:- | grep -m1 -i "$TAG_TABLE" | cut -d, -f2 | cut -d: -f1 || true)"
[ -n "$top" ] || fail "no tag panel drawn in $(basename "$panel")"
row_y() { echo $((top + 30 * $1 + 15)); }  # the middle of the tag list's row
expect_pixel "$panel" 50 "$((HEIGHT - 10))" "$TAG_TABLE" "the tag table"
# The tags served, from the store: row 2 on. diy (2 bookmarks) and electronics (one of them).
mapfile -t tags < <(sqlite3 "$XDG_DATA_HOME/Corvat/Corvat.sqlite" "SELECT title FROM Tag" | LC_ALL=C sort -f)
diy=-1; electronics=-1
for i in "${!tags[@]}"; do
  [ "${tags[$i]}" = diy ] && diy=$((i + 2))
  [ "${tags[$i]}" = electronics ] && electronics=$((i + 2))
done
[ "$diy" -ge 2 ] && [ "$electronics" -ge 2 ] || fail "the served tags diy and electronics are not stored"
click_at 50 "$(row_y 1)"
expect_title "Untagged"
sel="$(shot tags-untagged)"
expect_pixel "$sel" 5 "$(row_y 1)" "$TAG_SELECTED" "the selected Untagged row"
click_at 50 "$(row_y 0)"
expect_title ""

# 2. A tag filters the list and titles the window; Ctrl-click a second one narrows the list.
# The list's rows (75 points with tags) are right of the panel; pills show only on listed rows.
list_pills_below() {  # list_pills_below FILE ROWS: row-pill pixels below the first ROWS rows
  local from=$((top + 75 * $2))
  count_colour "$1" 110 "$from" $((WIDTH - 110)) $((HEIGHT - from)) "$TAG_SELECTED"
}
click_at 50 "$(row_y "$diy")"
expect_title "diy"
one="$(shot tags-diy)"
expect_pixel "$one" 5 "$(row_y "$diy")" "$TAG_SELECTED" "the selected diy row"
[ "$(list_pills_below "$one" 0)" -gt 0 ] || fail "no bookmark listed for diy"
[ "$(list_pills_below "$one" 2)" -eq 0 ] || fail "more than the 2 diy bookmarks listed"
[ "$(list_pills_below "$one" 1)" -gt 0 ] || fail "only one diy bookmark listed"
xdotool keydown ctrl
click_at 50 "$(row_y "$electronics")"
xdotool keyup ctrl
expect_title ""
two="$(shot tags-diy-electronics)"
expect_pixel "$two" 5 "$(row_y "$diy")" "$TAG_SELECTED" "diy still selected"
expect_pixel "$two" 5 "$(row_y "$electronics")" "$TAG_SELECTED" "electronics selected too"
[ "$(list_pills_below "$two" 1)" -eq 0 ] || fail "Ctrl-click on electronics did not narrow the list to one bookmark"

# 3. Back to every bookmark; Ctrl-T folds the panel away. A row's tag pill opens the bar with that
# one pill and filters the list by it.
click_at 50 "$(row_y 0)"
expect_title ""
xdotool key ctrl+t
all="$(shot list-all 1.0)"
expect_pixel "$all" 3 "$((top + 3))" "$BAR_PILL" "the list, the panel folded away"
pill_line=-1
for y in $(seq "$((top + 20))" "$((top + 74))"); do
  [ -n "$(runs_along "$all" "$y" "$TAG_SELECTED")" ] && { pill_line=$((y + 1)); break; }
done
[ "$pill_line" -gt 0 ] || fail "no tag pill on the first row"
read -r pill_x _ < <(runs_along "$all" "$pill_line" "$TAG_SELECTED" | head -n1)
click_at "$((pill_x + 4))" "$pill_line"
bar="$(shot filter-bar 1.0)"
expect_pixel "$bar" 3 "$((top + 3))" "$BAR" "the filter bar"
bar_pills="$(runs_along "$bar" "$((top + 9))" "$BAR_PILL" | wc -l)"
[ "$bar_pills" -eq 1 ] || fail "the bar shows $bar_pills pills, not 1"
read -r bar_pill_x _ < <(runs_along "$bar" "$((top + 9))" "$BAR_PILL" | head -n1)
[ "$bar_pill_x" -le 16 ] || fail "the bar's pill does not start its row"
# The list, moved under the bar, lists fewer bookmarks than before.
before="$(count_colour "$all" 0 "$top" "$WIDTH" $((HEIGHT - top)) "$TAG_SELECTED")"
after="$(count_colour "$bar" 0 "$((top + 33))" "$WIDTH" $((HEIGHT - top - 33)) "$TAG_SELECTED")"
[ "$after" -gt 0 ] && [ "$after" -lt "$before" ] || fail "the pill did not filter the list ($before -> $after pill pixels)"

# 4. The bar's pill closes the bar; the list comes back up.
click_at "$((bar_pill_x + 8))" "$((top + 17))"
closed="$(shot filter-bar-closed 1.0)"
expect_pixel "$closed" 3 "$((top + 3))" "$BAR_PILL" "the list back where the bar was"
[ "$(count_colour "$closed" 0 "$top" "$WIDTH" $((HEIGHT - top)) "$TAG_SELECTED")" -eq "$before" ] ||
  fail "closing the bar did not list every bookmark again"

# 5. A bar of six pills in a wide window takes one row; narrowed, it takes two and the list moves down.
xdotool windowsize "$list" 1000 1000
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$list" | grep -E '^(WIDTH|HEIGHT)=')"
focus "$list"
xdotool type --delay 30 "Watering"
sleep 0.5
found="$(shot search-watering)"
pill_line=-1
for y in $(seq "$((top + 20))" "$((top + 74))"); do
  [ -n "$(runs_along "$found" "$y" "$TAG_SELECTED")" ] && { pill_line=$((y + 1)); break; }
done
[ "$pill_line" -gt 0 ] || fail "no tag pill on the found bookmark's row"
mapfile -t row_pills < <(runs_along "$found" "$pill_line" "$TAG_SELECTED")
[ "${#row_pills[@]}" -eq 6 ] || fail "the found bookmark shows ${#row_pills[@]} pills, not 6"
bar_top=$((top + 33))  # once the bar is up, the row sits under it
for i in "${!row_pills[@]}"; do
  read -r x _ <<<"${row_pills[$i]}"
  y=$pill_line
  [ "$i" -gt 0 ] && y=$((pill_line + 33))
  click_at "$((x + 4))" "$y"
  sleep 0.6
done
wide="$(shot filter-bar-wide)"
expect_pixel "$wide" 3 "$((top + 3))" "$BAR" "the wide bar"
[ "$(runs_along "$wide" "$((top + 9))" "$BAR_PILL" | wc -l)" -eq 6 ] || fail "the wide bar does not hold the 6 pills on one row"
expect_pixel "$wide" 3 "$((bar_top + 3))" "$BAR_PILL" "the list right under a one-row bar"
xdotool windowsize "$list" 375 1000
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$list" | grep -E '^(WIDTH|HEIGHT)=')"
narrow="$(shot filter-bar-narrow 0.8)"
expect_pixel "$narrow" 3 "$((bar_top + 3))" "$BAR" "the bar grown to a second row"
rows1="$(runs_along "$narrow" "$((top + 9))" "$BAR_PILL" | wc -l)"
rows2="$(runs_along "$narrow" "$((top + 34))" "$BAR_PILL" | wc -l)"
[ "$rows1" -gt 0 ] && [ "$rows2" -gt 0 ] && [ $((rows1 + rows2)) -eq 6 ] ||
  fail "the narrowed bar holds $rows1 + $rows2 pills on its two rows, not 6"
expect_pixel "$narrow" 3 "$((bar_top + 25 + 3))" "$BAR_PILL" "the list under the two-row bar"
# Every pill ends inside the bar.
while read -r _ end; do [ "$end" -lt "$WIDTH" ] || fail "a pill passes the bar's right edge"; done < \
  <(runs_along "$narrow" "$((top + 9))" "$BAR_PILL"; runs_along "$narrow" "$((top + 34))" "$BAR_PILL")
xdotool mousemove --window "$list" "$((WIDTH - 11))" "$((top + 16))" click 1  # the close button
sleep 0.8

# 6. A URL on the clipboard is offered when the window is activated, and goes after about 3 s.
activate_again() {
  xmessage -geometry +600+600 "elsewhere" >/dev/null 2>&1 &
  local other=$!
  pids+=($other)
  local w
  w="$(wait_for "other window" titled_window "xmessage")"
  focus "$w"
  focus "$list"
  stop "$other"
}
offer() {
  printf %s "$1" | xclip -selection clipboard -i -quiet >/dev/null 2>&1 &
  pids+=($!)
  sleep 0.3
  activate_again
}
offer "https://example.org/from-the-clipboard"
up="$(shot banner 0.2)"
expect_pixel "$up" 3 "$((top + 3))" "$BANNER" "the banner under the bar"
sleep 3.5
gone="$(shot banner-gone 0)"
expect_pixel "$gone" 3 "$((top + 3))" "$BAR_PILL" "the list, the banner gone"

# 7. Another URL; Add within the 3 s opens "Add Bookmark" on it, and Save sends it.
: >"$log"
offer "https://example.org/second-from-the-clipboard"
up2="$(shot banner-second 0.2)"
expect_pixel "$up2" 3 "$((top + 3))" "$BANNER" "the second banner"
click_at "$((WIDTH - 40))" "$((top + 25))"
editor="$(wait_for "add window" titled_window "Add Bookmark")"
sleep 0.4
import -window root "$artifacts/banner-add.png"
eval "$(xdotool getwindowgeometry --shell "$editor" | grep -E '^(WIDTH|HEIGHT)=' | sed 's/^/E/')"
xdotool mousemove --window "$editor" 357 $((EHEIGHT - 26)) click 1
for _ in $(seq 1 100); do grep -q "posts/add" "$log" && break; sleep 0.1; done
grep "posts/add" "$log" | grep -q "url=https%3A%2F%2Fexample.org%2Fsecond-from-the-clipboard" ||
  fail "the add window was not on the banner's URL"
stop "$running"
echo "1 passed, 0 failed"
