#!/usr/bin/env bash
# with_openbox.sh must fail, naming openbox, when openbox does not come up: here an
# "openbox" that exits at once stands first on the PATH.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fake=$(mktemp -d)
trap 'rm -rf "$fake"' EXIT
printf '#!/bin/sh\nexit 1\n' > "$fake/openbox"
chmod +x "$fake/openbox"
out=$(PATH="$fake:$PATH" "$here/with_openbox.sh" true 2>&1)
status=$?
if [ "$status" -eq 0 ]; then
  echo "FAIL: with_openbox.sh passed without a window manager" >&2
  exit 1
fi
if ! grep -q "openbox did not come up" <<<"$out"; then
  echo "FAIL: the message does not name openbox: $out" >&2
  exit 1
fi
echo "with_openbox.sh failed as it must: $out"
