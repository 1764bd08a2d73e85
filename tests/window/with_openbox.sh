#!/usr/bin/env bash
# Runs a test binary on the current X display under the openbox window manager, so the
# window gets a real frame from a real window manager. A window manager that does not come
# up, or that goes away during the run, fails the run: the tests would otherwise pass
# without the window manager they are about.
set -uo pipefail
export VISTRELO_EXPECT_WM=openbox
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null' EXIT
# The window manager is up once it names its check window on the root window.
up=0
for _ in $(seq 100); do
  kill -0 "$wm" 2>/dev/null || break
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    up=1
    break
  fi
  sleep 0.05
done
if [ "$up" != 1 ]; then
  echo "with_openbox.sh: the window manager openbox did not come up within 5 s; the window-manager tests cannot run" >&2
  exit 1
fi
"$@"
status=$?
if ! kill -0 "$wm" 2>/dev/null; then
  echo "with_openbox.sh: the window manager openbox ended during the run" >&2
  exit 1
fi
exit "$status"
