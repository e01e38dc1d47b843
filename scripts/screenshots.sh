#!/usr/bin/env bash
# Renders the accounts screen of the demo in light and dark appearance from the real
# window (under Xvfb when there is no display) into docs/.
# Usage: scripts/screenshots.sh [--build-dir <dir>]
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p docs
scripts/run.sh --demo --screenshot docs/accounts-light.png "$@"
scripts/run.sh --demo --dark --screenshot docs/accounts-dark.png "$@"
