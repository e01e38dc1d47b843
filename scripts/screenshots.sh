#!/usr/bin/env bash
# Renders the accounts screen of the demo in light and dark appearance, and its statistics
# section with the popover of today's usage open, from the real window (under Xvfb when there
# is no display) into docs/, a card tooltip, the card of a signed-in account not saved yet, and
# the window in English.
# Usage: scripts/screenshots.sh [--build-dir <dir>]
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p docs
scripts/run.sh --demo --screenshot docs/accounts-light.png "$@"
scripts/run.sh --demo --dark --screenshot docs/accounts-dark.png "$@"
# The demo's usage always includes today; its heat-map cell is named by the local date.
scripts/run.sh --demo --screenshot docs/statistics.png --window-size 1480x580 --section statistics \
  --hover "statistic-day-积分-$(date +%F)" "$@"
# A card control's tooltip under the resting pointer: the second demo account's delete button.
scripts/run.sh --demo --screenshot docs/tooltip.png --hover "delete-account-2b8e44d0-9a7c-4e1f-8d2b-6c5a3e9f0b18" "$@"
# WorkBuddy signed in with an account the vault does not hold.
scripts/run.sh --demo --unsaved --screenshot docs/unsaved-account.png "$@"
# The window on a system that is not Chinese.
LANG=en_US.UTF-8 scripts/run.sh --demo --unsaved --screenshot docs/accounts-english.png "$@"
LANG=en_US.UTF-8 scripts/run.sh --demo --screenshot docs/statistics-english.png --window-size 1480x580 \
  --section statistics "$@"
