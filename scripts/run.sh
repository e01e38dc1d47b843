#!/usr/bin/env bash
# Installs what is missing, builds Tavrolin and opens its window.
# Usage: scripts/run.sh [--demo [--unsaved]] [--dark] [--screenshot <png>] [--section <name>]
#                      [--hover <element>] [--window-size <w>x<h>] [--build-dir <dir>]
#   --demo        run against a sandbox HOME (a temporary directory) holding two saved
#                 accounts made through the real vault code, cached credits, and a WorkBuddy
#                 tree signed in as one of them (login state, account snapshot, six weeks of
#                 usage), with the WorkBuddy stand-in installed and running, and the window
#                 (tavrolin-demo) talking to a web-service stand-in on 127.0.0.1 that
#                 authorizes new demo accounts and answers their credits
#   --unsaved     with --demo: WorkBuddy is signed in with a third account (周然) that the
#                 vault does not hold, so the window offers to save it
#   --screenshot  save the window a moment after its first frame to <png> and quit
#   --dark        show the window as under a dark system appearance
#   --section     with --screenshot: open this section ("statistics") first
#   --hover       with --screenshot: rest the pointer on the element of this name first
#   --window-size with --screenshot: resize the window to this size first, e.g. 1480x720
# Without a display the window runs under Xvfb and a screenshot is saved (path printed).
set -euo pipefail
cd "$(dirname "$0")/.."

demo=0
unsaved=0
dark=0
screenshot=""
section=""
hover=""
window_size=""
build_dir=build-run
while (($#)); do
  case $1 in
    --demo) demo=1 ;;
    --unsaved) unsaved=1 ;;
    --dark) dark=1 ;;
    --screenshot) screenshot=$(realpath -m "$2"); shift ;;
    --section) section=$2; shift ;;
    --hover) hover=$2; shift ;;
    --window-size) window_size=$2; shift ;;
    --build-dir) build_dir=$2; shift ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done

targets=(tavrolin)
if ((demo)); then targets=(tavrolin-demo tavrolin-demo-seed tavrolin-demo-service workbuddy_standin); fi
scripts/bootstrap.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target "${targets[@]}"

app=("$build_dir/host/tavrolin")
if ((demo)); then
  HOME=$(mktemp -d "${TMPDIR:-/tmp}/tavrolin-demo.XXXXXX")
  export HOME
  standin_dir=$HOME/Applications/WorkBuddy.app/Contents/MacOS
  service_pid=""
  # Both stand-ins (and any WorkBuddy the app restarted) also quit by themselves once HOME is gone.
  stop_demo() {
    if [[ -n $service_pid ]]; then kill -TERM "$service_pid" 2>/dev/null || true; fi
    pkill -TERM -u "$(id -u)" -f "^$standin_dir/WorkBuddy" || true
    # It writes into HOME as it quits: remove HOME once it is gone (or after 5 s).
    for _ in {1..50}; do
      pgrep -u "$(id -u)" -f "^$standin_dir/WorkBuddy" >/dev/null || break
      sleep 0.1
    done
    rm -rf "$HOME"
  }
  trap stop_demo EXIT
  echo "demo HOME: $HOME"
  "$build_dir/tests/tavrolin-demo-seed" "$HOME" >/dev/null
  if ((unsaved)); then
    # Only an auth document and a snapshot: the stand-in signs in with them and writes the
    # account's login state, as WorkBuddy does after a sign-in.
    uid=5c1d7e2a-3b4f-4a6c-9d8e-0f1a2b3c4d5e
    auth_dir="$HOME/Library/Application Support/WorkBuddyExtension/Data/Public/auth"
    rm -rf "$HOME/.workbuddy/app/session"
    mkdir -p "$auth_dir"
    printf '{"account":{"uid":"%s","nickname":"周然"},"auth":{"accessToken":"demo","domain":"www.workbuddy.example"},"accounts":[],"allAccounts":[]}' \
      "$uid" >"$auth_dir/workbuddy-desktop.info"
    printf '{"primary":{"version":1,"uid":"%s","nickname":"周然","type":"personal","editionType":"pro"}}' \
      "$uid" >"$HOME/.workbuddy/storage/skeleton/account-snapshot.json"
  fi
  mkdir -p "$standin_dir"
  cp "$build_dir/tests/workbuddy_standin" "$standin_dir/WorkBuddy"
  echo '{"lifetimeMs": 0, "signIn": true}' >"$HOME/workbuddy-standin.json"
  (cd "$HOME" && exec "$standin_dir/WorkBuddy" >/dev/null 2>&1 &)
  "$build_dir/tests/tavrolin-demo-service" "$HOME" >/dev/null &
  service_pid=$!
  for _ in {1..100}; do
    if [[ -s $HOME/demo-service.url ]] || ! kill -0 "$service_pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if [[ ! -s $HOME/demo-service.url ]]; then
    echo "the demo web service did not start" >&2
    exit 1
  fi
  app=("$build_dir/tests/tavrolin-demo" "$(<"$HOME/demo-service.url")")
fi

if [[ -n $window_size ]]; then export TAVROLIN_WINDOW_SIZE=$window_size; fi
if ((dark)); then export TAVROLIN_APPEARANCE=dark; fi
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z $screenshot ]]; then
  suffix=""
  if ((dark)); then suffix=-dark; fi
  screenshot=$PWD/$build_dir/tavrolin-screenshot$suffix.png
fi
if [[ -n $screenshot ]]; then
  export TAVROLIN_SCREENSHOT=$screenshot
  if [[ -n $section ]]; then export TAVROLIN_SECTION=$section; fi
  if [[ -n $hover ]]; then export TAVROLIN_HOVER=$hover; fi
  if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    # The virtual screen holds the whole window.
    screen_w=1280 screen_h=800
    if [[ $window_size =~ ^([0-9]+)x([0-9]+)$ ]]; then
      screen_w=$((BASH_REMATCH[1] > screen_w ? BASH_REMATCH[1] : screen_w))
      screen_h=$((BASH_REMATCH[2] > screen_h ? BASH_REMATCH[2] : screen_h))
    fi
    app=(xvfb-run -a -s "-screen 0 ${screen_w}x${screen_h}x24" "${app[@]}")
  fi
fi
"${app[@]}"
