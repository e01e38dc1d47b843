#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Tavrolin needs.
# Idempotent: packages already present are not fetched again.
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config clang-format
  # fuzzers (clang with libFuzzer); the Apple-target parse (clang with libc++'s headers)
  clang libclang-rt-14-dev libc++-14-dev libc++abi-14-dev
  # window toolkit
  qt6-base-dev qt6-declarative-dev qt6-httpserver-dev qt6-svg-dev
  # the translations (lupdate, lrelease)
  qt6-tools-dev qt6-l10n-tools qt6-tools-dev-tools
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-shapes qml6-module-qtquick-window qml6-module-qtquick-templates
  qml6-module-qtqml-workerscript
  qml6-module-qtqml qml6-module-qttest qt6-qpa-plugins
  # libraries
  qcoro-qt6-dev nlohmann-json3-dev libssl-dev openssl libsqlite3-dev sqlite3 libsimdjson-dev
  # tests and benchmarks; the scripts' check
  libgtest-dev libgmock-dev libbenchmark-dev shellcheck
  # process tools the app runs
  procps xdg-utils
  # fonts and a display for headless runs
  fonts-noto-cjk fonts-dejavu-core xvfb xauth libgl1-mesa-dri
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
