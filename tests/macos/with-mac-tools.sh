#!/usr/bin/env bash
# with-mac-tools.sh <tools-dir> <command...>: runs the command with the macOS tools Tavrolin
# calls (/usr/bin/open, osascript, defaults, pgrep, pkill) replaced by the stand-ins in
# <tools-dir>, in a private mount namespace: nothing outside the command sees them.
# Needs root (CI and scripts/test.sh run as root).
set -euo pipefail

if [[ ${1:-} == --inside ]]; then
  shift
  tools=$1
  shift
  mount -t overlay tavrolin-mac-tools -o "lowerdir=$tools:/usr/bin" /usr/bin
  exec "$@"
fi

if (($# < 2)); then
  echo "usage: with-mac-tools.sh <tools-dir> <command...>" >&2
  exit 2
fi
tools=$(realpath "$1")
shift
if [[ $tools == *[:,]* ]]; then
  echo "with-mac-tools.sh: the tools' folder may not contain ':' or ',': $tools" >&2
  exit 2
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "with-mac-tools.sh: the macOS personality's tests mount stand-ins over /usr/bin in a" \
    "private mount namespace, which needs root" >&2
  exit 2
fi
exec unshare --mount --propagation private "$0" --inside "$tools" "$@"
