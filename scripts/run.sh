#!/usr/bin/env bash
# Installs what is missing, builds Tavrolin and opens its window.
# Usage: scripts/run.sh [--demo] [--dark] [--screenshot <png>] [--build-dir <dir>]
#   --demo        run against a sandbox HOME (a temporary directory) holding two saved
#                 accounts made through the real vault code, cached credits, and a WorkBuddy
#                 tree signed in as one of them (login state, account snapshot, six weeks of
#                 usage), with the WorkBuddy stand-in installed and running
#   --screenshot  save the window a moment after its first frame to <png> and quit
#   --dark        with --screenshot: render as under a dark system appearance
# Without a display the window runs under Xvfb and a screenshot is saved (path printed).
set -euo pipefail
cd "$(dirname "$0")/.."

demo=0
dark=0
screenshot=""
build_dir=build-run
while (($#)); do
  case $1 in
    --demo) demo=1 ;;
    --dark) dark=1 ;;
    --screenshot) screenshot=$(realpath -m "$2"); shift ;;
    --build-dir) build_dir=$2; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

scripts/bootstrap.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target tavrolin tavrolin-demo-seed workbuddy_standin

if ((demo)); then
  HOME=$(mktemp -d "${TMPDIR:-/tmp}/tavrolin-demo.XXXXXX")
  export HOME
  "$build_dir/tests/tavrolin-demo-seed" "$HOME" >/dev/null
  standin_dir=$HOME/Applications/WorkBuddy.app/Contents/MacOS
  mkdir -p "$standin_dir"
  cp "$build_dir/tests/workbuddy_standin" "$standin_dir/WorkBuddy"
  echo '{"lifetimeMs": 0}' >"$HOME/workbuddy-standin.json"
  (cd "$HOME" && exec "$standin_dir/WorkBuddy" >/dev/null 2>&1 &)
  # The stand-in (and any the app restarted) quits once its HOME is gone.
  trap 'pkill -TERM -f "$standin_dir/WorkBuddy" || true; rm -rf "$HOME"' EXIT
  echo "demo HOME: $HOME"
fi

app=("$build_dir/host/tavrolin")
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z $screenshot ]]; then
  suffix=""
  if ((dark)); then suffix=-dark; fi
  screenshot=$PWD/$build_dir/tavrolin-screenshot$suffix.png
fi
if [[ -n $screenshot ]]; then
  export TAVROLIN_SCREENSHOT=$screenshot
  if ((dark)); then export TAVROLIN_APPEARANCE=dark; fi
  if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    app=(xvfb-run -a -s "-screen 0 1280x800x24" "${app[@]}")
  fi
fi
"${app[@]}"
