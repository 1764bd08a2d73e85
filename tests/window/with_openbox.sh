#!/usr/bin/env bash
# Runs a test binary on the current X display under the openbox window manager, so the
# window gets a real frame from a real window manager. A window manager that does not come
# up, or that goes away during the run, fails the run: the tests would otherwise pass
# without the window manager they are about.
set -uo pipefail
export VISTRELO_EXPECT_WM=openbox
log=$(mktemp)
start_wm() { openbox --sm-disable >>"$log" 2>&1 & wm=$!; }
start_wm
trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; rm -f "$log"' EXIT
# The window manager is up once it names its check window on the root window. One that
# quits at once (seen now and then while other tests start their X servers) gets two more
# starts within the same deadline.
up=0
starts=1
for _ in $(seq 100); do
  if ! kill -0 "$wm" 2>/dev/null; then
    [ "$starts" -ge 3 ] && break
    starts=$((starts + 1))
    start_wm
  fi
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    up=1
    break
  fi
  sleep 0.05
done
if [ "$up" != 1 ]; then
  echo "with_openbox.sh: the window manager openbox did not come up within 5 s ($starts starts); the window-manager tests cannot run" >&2
  sed 's/^/  openbox: /' "$log" >&2
  exit 1
fi
"$@"
status=$?
if ! kill -0 "$wm" 2>/dev/null; then
  echo "with_openbox.sh: the window manager openbox ended during the run" >&2
  exit 1
fi
exit "$status"
