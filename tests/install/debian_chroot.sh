#!/usr/bin/env bash
# The Debian package installed for real on a clean Debian 12: a throwaway chroot made with
# debootstrap from the Debian mirror this machine uses, `apt-get install ./vistrelo_*.deb`
# there (without recommended packages, so the Depends alone must carry it), then
# `vistrelo --version`. It downloads a base system and the program's libraries, some minutes'
# work, so it is not part of the test suite: run it by hand, as root.
#   debian_chroot.sh <build dir> <version>     builds the package from the build folder
#   debian_chroot.sh <package.deb>             or takes one made already
# VISTRELO_DEBIAN_MIRROR names another mirror; VISTRELO_DEBOOTSTRAP_CACHE a folder that keeps
# the downloaded packages for the next run.
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || fail "run as root: debootstrap and chroot need it"

tmp=$(mktemp -d /var/tmp/vistrelo-chroot.XXXXXX)
root=$tmp/root
cleanup() {
  for m in "$root/dev/pts" "$root/dev" "$root/proc" "$root/sys"; do
    mountpoint -q "$m" 2>/dev/null && umount -l "$m"
  done
  rm -rf --one-file-system "$tmp"
}
trap cleanup EXIT
start=$SECONDS

if [ $# -eq 1 ]; then
  deb=$(realpath "$1")
else
  [ $# -eq 2 ] || fail "usage: $0 <build dir> <version> | $0 <package.deb>"
  build=$(realpath "$1")
  (cd "$tmp" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/out" >"$tmp/cpack.log" 2>&1) \
    || { cat "$tmp/cpack.log" >&2; fail "cpack did not build the package"; }
  deb=$tmp/out/vistrelo_$2_$(dpkg --print-architecture).deb
fi
[ -f "$deb" ] || fail "no package $deb"

if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap \
    >"$tmp/debootstrap-install.log" 2>&1 || { cat "$tmp/debootstrap-install.log" >&2; fail "cannot install debootstrap"; }
fi

# The Debian mirror and security archive of this machine's own sources (one-line and deb822
# forms): the first URI that serves a suite named bookworm, and one serving bookworm-security.
uri_for() {
  local suite=$1
  cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
    | awk -v s="$suite" '$1 == "deb" { u = ($2 ~ /^\[/) ? $3 : $2; x = ($2 ~ /^\[/) ? $4 : $3
                                       if (x == s) { print u; exit } }'
  cat /etc/apt/sources.list.d/*.sources 2>/dev/null \
    | awk -v s="$suite" 'BEGIN { RS = ""; FS = "\n" } {
        uri = ""; found = 0
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^URIs:/) { split($i, a, /[ \t]+/); uri = a[2] }
          if ($i ~ /^Suites:/) { n = split($i, b, /[ \t]+/); for (j = 2; j <= n; j++) if (b[j] == s) found = 1 }
        }
        if (found && uri != "") { print uri; exit } }'
}
mirror=${VISTRELO_DEBIAN_MIRROR:-$(uri_for bookworm | sed -n 1p)}
security=$(uri_for bookworm-security | sed -n 1p)
[ -n "$mirror" ] || fail "no Debian 12 (bookworm) mirror in /etc/apt/sources.list*; set VISTRELO_DEBIAN_MIRROR"
echo "mirror: $mirror${security:+, security: $security}"

cache=()
if [ -n "${VISTRELO_DEBOOTSTRAP_CACHE:-}" ]; then
  mkdir -p "$VISTRELO_DEBOOTSTRAP_CACHE"
  cache=(--cache-dir="$(realpath "$VISTRELO_DEBOOTSTRAP_CACHE")")
fi
debootstrap --variant=minbase "${cache[@]}" bookworm "$root" "$mirror" >"$tmp/debootstrap.log" 2>&1 \
  || { tail -n 30 "$tmp/debootstrap.log" >&2; fail "debootstrap did not make the chroot"; }
echo "base system: $((SECONDS - start)) s"

# The same archives the machine uses: a package built here may need the updates' versions.
{
  echo "deb $mirror bookworm main"
  echo "deb $mirror bookworm-updates main"
  [ -n "$security" ] && echo "deb $security bookworm-security main"
} > "$root/etc/apt/sources.list"
mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
in_root apt-get update -q >"$tmp/apt.log" 2>&1 || { cat "$tmp/apt.log" >&2; fail "apt-get update in the chroot"; }
in_root sh -c 'cd /tmp && apt-get install -y -q --no-install-recommends ./vistrelo_*.deb' >"$tmp/install.log" 2>&1 \
  || { tail -n 40 "$tmp/install.log" >&2; fail "apt-get install ./$(basename "$deb") in the clean chroot"; }
echo "installed: $(grep -c '^Setting up' "$tmp/install.log") packages set up, $((SECONDS - start)) s"

version=$(in_root vistrelo --version 2>&1) || fail "vistrelo --version in the chroot: $version"
echo "vistrelo --version: $version"
[ "$version" = "vistrelo $(dpkg-deb -f "$deb" Version)" ] \
  || fail "vistrelo --version printed '$version', the package is $(dpkg-deb -f "$deb" Version)"
# The player library is opened only when a picture plays, so --version does not load it:
# the file the program opens (libmpv.so.<N>, from the package libmpv<N> it depends on) must
# be there all the same.
mpv_major=$(dpkg-deb -f "$deb" Depends | tr ',|' '\n\n' | sed -n 's/^ *libmpv\([0-9][0-9]*\)\b.*/\1/p' | sed -n 1p)
[ -n "$mpv_major" ] || fail "the package does not depend on libmpv<N>: $(dpkg-deb -f "$deb" Depends)"
libraries=$(in_root ldconfig -p)
grep -q "libmpv\.so\.$mpv_major " <<<"$libraries" || fail "libmpv.so.$mpv_major is not installed in the chroot"
echo "clean Debian 12 chroot: the package installs and starts ($((SECONDS - start)) s)"
