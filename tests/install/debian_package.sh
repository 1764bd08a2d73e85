#!/usr/bin/env bash
# The Debian package built from the install rules: its name, control fields and files, and
# the desktop entry and AppStream metainfo inside it passing their validators.
#   debian_package.sh <build dir> <version>
set -euo pipefail
build=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

arch=$(dpkg --print-architecture)
(cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1) \
  || { cat "$tmp/cpack.log" >&2; fail "cpack did not build the package"; }
deb=$tmp/out/vistrelo_${version}_${arch}.deb
[ -f "$deb" ] || fail "no $(basename "$deb"); made: $(ls "$tmp/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vistrelo ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Maintainer)" = "Vistrelo developers" ] || fail "Maintainer: $(field Maintainer)"
# No placeholder address: the project has no public one yet.
[ -z "$(field Homepage)" ] || fail "Homepage: $(field Homepage)"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
# Each name must stand as a package of its own in the list, not as part of another name.
has_dep() { printf '%s\n' "$1" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//' | grep -qx "$2"; }
has_dep_like() { printf '%s\n' "$1" | tr ',|' '\n\n' | sed 's/^ *//; s/ .*//' | grep -qE "^$2\$"; }
has_dep_like "$depends" 'libmpv[0-9]+' || fail "Depends lacks libmpv: $depends"
has_dep "$depends" libasound2-plugins || fail "Depends lacks libasound2-plugins: $depends"
has_dep "$depends" qt6-qpa-plugins || fail "Depends lacks qt6-qpa-plugins: $depends"
# Computed by dpkg-shlibdeps from what the program links.
for lib in libc6 libstdc++6 libqt6widgets6 libqt6dbus6 libasound2; do
  has_dep "$depends" $lib || fail "Depends lacks $lib (dpkg-shlibdeps): $depends"
done
recommends=$(field Recommends)
for pkg in pulseaudio fonts-liberation2 ca-certificates; do
  has_dep "$recommends" $pkg || fail "Recommends lacks $pkg: $recommends"
done

dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's#^\./#/#' | grep -v '/$' | sort > "$tmp/files"
expected=(
  /usr/bin/vistrelo
  /usr/share/applications/vistrelo.desktop
  /usr/share/doc/vistrelo/copyright
  /usr/share/icons/hicolor/scalable/apps/vistrelo.svg
  /usr/share/metainfo/io.github.vistrelo.Vistrelo.metainfo.xml
  /usr/share/vistrelo/progress_bar.gif
)
printf '%s\n' "${expected[@]}" | sort > "$tmp/expected"
diff -u "$tmp/expected" "$tmp/files" >&2 || fail "the package's files differ from the expected list"

dpkg-deb -x "$deb" "$tmp/root"
[ -x "$tmp/root/usr/bin/vistrelo" ] || fail "the program is not executable"
desktop-file-validate "$tmp/root/usr/share/applications/vistrelo.desktop" \
  || fail "desktop-file-validate"
appstreamcli validate --no-net "$tmp/root/usr/share/metainfo/io.github.vistrelo.Vistrelo.metainfo.xml" \
  || fail "appstreamcli validate"
# The licence, in the machine-readable copyright format: every file under
# GPL-3.0-or-later, and a stand-alone paragraph giving that licence's text or where it is.
copyright=$tmp/root/usr/share/doc/vistrelo/copyright
head -n1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  || fail "copyright: not in the machine-readable format"
# Paragraphs as single records: their first line and their License line.
paragraphs=$(awk 'BEGIN { RS = ""; FS = "\n" } {
  license = ""; for (i = 1; i <= NF; i++) if ($i ~ /^License:/) license = $i
  print $1 " | " license }' "$copyright")
grep -qx 'Files: \* | License: GPL-3.0-or-later' <<<"$paragraphs" \
  || fail "copyright: no Files: * paragraph under GPL-3.0-or-later: $paragraphs"
grep -qx 'License: GPL-3.0-or-later | License: GPL-3.0-or-later' <<<"$paragraphs" \
  || fail "copyright: no stand-alone GPL-3.0-or-later paragraph: $paragraphs"
grep -q '/usr/share/common-licenses/GPL-3' "$copyright" || fail "copyright: does not name the licence text"
grep -q '<project_license>GPL-3.0-or-later</project_license>' \
  "$tmp/root/usr/share/metainfo/io.github.vistrelo.Vistrelo.metainfo.xml" || fail "metainfo: project_license"

entry=$tmp/root/usr/share/applications/vistrelo.desktop
grep -qx 'Exec=vistrelo %u' "$entry" || fail "desktop entry: Exec"
grep -qx 'MimeType=audio/x-mpegurl;application/vnd.apple.mpegurl;audio/mpegurl;' "$entry" \
  || fail "desktop entry: MimeType"

echo "package $(basename "$deb")"
for f in Package Version Architecture Maintainer Depends Recommends; do echo "$f: $(field $f)"; done
