#!/usr/bin/env bash
# The shell scripts: every scripts/*.sh (and this one) parses and is shellcheck-clean, and the
# packaging script refuses at once, before building anything, where it cannot do its work.
# Usage: tests/integration/scripts_check.sh <source dir>
set -euo pipefail

source_dir=$1
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if ! command -v shellcheck >/dev/null; then
  echo "FAIL: shellcheck is not installed (Debian package shellcheck, Homebrew shellcheck)" >&2
  exit 1
fi
for script in "$source_dir"/scripts/*.sh "${BASH_SOURCE[0]}"; do
  bash -n "$script" || fail "$script does not parse"
  shellcheck "$script" || fail "shellcheck finds fault with $script"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/scripts-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
package=$source_dir/scripts/package-macos.sh

# expect_refusal <exit code> <text the message holds> <environment and arguments...>: the
# packaging script, run with its build directory in $work, ends with that code and message
# and leaves no build directory behind.
expect_refusal() {
  local code=$1 message=$2 status=0
  shift 2
  env "$@" --build-dir "$work/build" >"$work/out" 2>"$work/err" || status=$?
  local what="package-macos.sh with $*"
  if ((status != code)); then fail "$what: exit code $status, not $code"; fi
  if ! grep -qF -- "$message" "$work/err"; then fail "$what: no message \"$message\" (got: $(<"$work/err"))"; fi
  if [[ -e $work/build ]]; then fail "$what: made its build directory before refusing"; fi
}

if [[ $(uname -s) != Darwin ]]; then
  expect_refusal 2 "on a Mac only; nothing was done" "$package"
  expect_refusal 2 "on a Mac only; nothing was done" TAVROLIN_SIGN_IDENTITY=- "$package" --no-notarize
else
  expect_refusal 2 "set TAVROLIN_SIGN_IDENTITY" -u TAVROLIN_SIGN_IDENTITY "$package" --no-notarize
  expect_refusal 2 "set TAVROLIN_NOTARY_PROFILE" -u TAVROLIN_NOTARY_PROFILE TAVROLIN_SIGN_IDENTITY=Someone "$package"
  expect_refusal 2 "ad-hoc signature cannot be notarized" TAVROLIN_SIGN_IDENTITY=- TAVROLIN_NOTARY_PROFILE=p "$package"
fi
expect_refusal 2 "unknown option" "$package" --sign-later
env "$package" --help >"$work/out" 2>&1 || fail "package-macos.sh --help failed"
grep -qF -- "--no-notarize" "$work/out" || fail "package-macos.sh --help does not describe --no-notarize"

if ((failures)); then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "every script parses and is shellcheck-clean; package-macos.sh refuses what it cannot do"
