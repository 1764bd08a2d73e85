#!/usr/bin/env bash
# The installed program as a desktop menu starts it: installed into a fresh prefix, started
# from the user's home, it makes its data folder with the animation in it, keeps the channel
# list there, and writes nothing into the install folder.
#   installed_program.sh <build dir> <source dir>      (needs an X display)
set -euo pipefail
build=$1
source=$2
tmp=$(mktemp -d)
server=
program=
cleanup() {
  [ -n "$program" ] && kill -KILL "$program" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The channel list file holds the catalogue as one line.
list_in() { { tr -d '\r\n' < "$1"; } 2>/dev/null; }
# Polls a condition for up to 20 seconds.
wait_for() {
  local deadline=$((SECONDS + 20))
  until eval "$1"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

prefix=$tmp/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/vistrelo share/vistrelo/progress_bar.gif share/applications/vistrelo.desktop \
         share/icons/hicolor/scalable/apps/vistrelo.svg \
         share/metainfo/io.github.vistrelo.Vistrelo.metainfo.xml; do
  [ -f "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/vistrelo" ] || fail "the program is not executable"
grep -qx 'Exec=vistrelo %u' "$prefix/share/applications/vistrelo.desktop" || fail "desktop entry: Exec"
grep -qx 'Icon=vistrelo' "$prefix/share/applications/vistrelo.desktop" || fail "desktop entry: Icon"

# A list service on 127.0.0.1 with a two-channel catalogue.
mkdir -p "$tmp/www" "$tmp/home" "$tmp/config/Vistrelo"
catalogue='Installed One; Norway`http://127.0.0.1:9/one.ts``}Installed Two`http://127.0.0.1:9/two.ts``'
printf '%s' "$catalogue" > "$tmp/www/list.php"
"$source/scripts/stream-server" --port 0 --root "$tmp/www" --channels 1 > "$tmp/server.out" &
server=$!
wait_for 'grep -q "^static " "$tmp/server.out"' || fail "the list service did not start"
base=$(awk '$1 == "static" { print $2; exit }' "$tmp/server.out")
printf '[ListService]\nPrimary=%s\nSecondary=%s\nKey=install-test\n' "$base" "${base%/}" \
  > "$tmp/config/Vistrelo/Vistrelo.conf"

data=$tmp/data/vistrelo
cd "$tmp/home"
HOME=$tmp/home XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config "$prefix/bin/vistrelo" &
program=$!

wait_for '[ -f "$data/progress_bar.gif" ]' || fail "no data folder with the animation"
cmp -s "$data/progress_bar.gif" "$prefix/share/vistrelo/progress_bar.gif" || fail "animation differs"
wait_for '[ "$(list_in "$data/uninit.dll")" = "$catalogue" ]' \
  || fail "the channel list did not arrive in the data folder"

kill -TERM "$program"
status=0
wait "$program" || status=$?
program=
[ $status -eq 0 ] || fail "the program ended with status $status"
[ "$(list_in "$data/uninit.dll")" = "$catalogue" ] || fail "the channel list was not written back whole"
# The folder it was started in gets nothing (caches go to their own hidden folders).
leftovers=$(find "$prefix" -newer "$prefix/bin/vistrelo" -type f; find "$tmp/home" -maxdepth 1 -type f)
[ -z "$leftovers" ] || fail "files written outside the data folder: $leftovers"
echo "installed program: data folder, channel list and install folder as expected"
