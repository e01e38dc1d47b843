#!/usr/bin/env bash
# Makes the macOS release: a Release build of Tavrolin.app with Qt's frameworks and plugins
# deployed into it, every piece of code in it signed with the hardened runtime, a DMG of it,
# notarized by Apple and stapled. On a Mac only; see --help.
set -euo pipefail

usage() {
  cat <<'EOF'
Usage: scripts/package-macos.sh [--no-notarize] [--build-dir DIR]
  --no-notarize  stop at the signed DMG, without Apple's notary service (CI)
  --build-dir    where to build, relative to the repository's top (default: build-release)
Environment:
  TAVROLIN_SIGN_IDENTITY   the "Developer ID Application" identity to sign with, by name or
                           SHA-1 (security find-identity -v -p codesigning lists them);
                           "-" signs ad hoc, with --no-notarize only
  TAVROLIN_NOTARY_PROFILE  the notarytool keychain profile to submit with, made once with
                           xcrun notarytool store-credentials (not needed with --no-notarize)
  MACDEPLOYQT              the macdeployqt to use (default: the one on PATH)
  CMAKE_PREFIX_PATH        where CMake finds Qt and the libraries, as for any build
The DMG is written to DIR/Tavrolin-<version>.dmg.
EOF
}

fail() {
  echo "package-macos.sh: $1" >&2
  exit "${2:-1}"
}

notarize=1
build_dir=build-release
while (($#)); do
  case $1 in
    --no-notarize) notarize=0 ;;
    --build-dir)
      if (($# < 2)) || [[ -z $2 ]]; then fail "--build-dir needs a directory" 2; fi
      build_dir=$2
      shift
      ;;
    -h | --help)
      usage
      exit 0
      ;;
    *)
      printf 'package-macos.sh: unknown option: %q\n' "$1" >&2
      usage >&2
      exit 2
      ;;
  esac
  shift
done

# codesign, hdiutil, notarytool and stapler exist only there; nothing is built elsewhere.
if [[ $(uname -s) != Darwin ]]; then
  fail "the macOS release is built, signed and notarized on a Mac only; nothing was done" 2
fi

# Everything that can be missing is asked for before a build that takes minutes.
identity=${TAVROLIN_SIGN_IDENTITY:-}
profile=${TAVROLIN_NOTARY_PROFILE:-}
if [[ -z $identity ]]; then
  fail "set TAVROLIN_SIGN_IDENTITY to the Developer ID Application identity to sign with (security find-identity -v -p codesigning lists them), or to - for an ad-hoc signature with --no-notarize" 2
fi
if ((notarize)) && [[ $identity == - ]]; then
  fail "an ad-hoc signature cannot be notarized: give a Developer ID Application identity, or pass --no-notarize" 2
fi
if ((notarize)) && [[ -z $profile ]]; then
  fail "set TAVROLIN_NOTARY_PROFILE to the notarytool keychain profile (xcrun notarytool store-credentials <name> makes one), or pass --no-notarize" 2
fi
macdeployqt=${MACDEPLOYQT:-$(command -v macdeployqt || true)}
if [[ -z $macdeployqt || ! -x $macdeployqt ]]; then
  fail "macdeployqt not found: put Qt's bin directory on PATH or set MACDEPLOYQT"
fi
for tool in cmake ninja codesign hdiutil ditto plutil xcrun; do
  command -v "$tool" >/dev/null || fail "$tool not found (Xcode's command line tools, CMake and Ninja are needed)"
done
if [[ $identity != - && $(security find-identity -v -p codesigning) != *"$identity"* ]]; then
  printf 'package-macos.sh: no valid code signing identity %q in the keychains\n' "$identity" >&2
  exit 1
fi
timestamp=(--timestamp)
if [[ $identity == - ]]; then
  # An ad-hoc signature has no certificate for Apple's timestamp service to vouch for.
  timestamp=(--timestamp=none)
fi

cd "$(dirname "$0")/.."
entitlements=$PWD/host/Tavrolin.entitlements

echo "== Building (Release) in $build_dir"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVROLIN_BUILD_TESTS=OFF
cmake --build "$build_dir"

# The bundle is deployed and signed in a copy, so the build's own stays as CMake made it.
stage=$build_dir/package
app=$stage/Tavrolin.app
rm -rf "$stage"
mkdir -p "$stage"
ditto "$build_dir/host/tavrolin.app" "$app"

echo "== Deploying Qt into the bundle"
# -qmldir: the screens' QML, whose imports decide which Qt Quick modules the bundle carries.
"$macdeployqt" "$app" -qmldir="$PWD/app/ui/qml" -verbose=1

echo "== Signing with $identity"
sign() {
  codesign --force --sign "$identity" --options runtime "${timestamp[@]}" "$@"
}
# From the inside out: a signature seals the code it contains, so each library and plugin is
# signed before the framework or bundle that holds it (no --deep, which would give every
# piece the app's entitlements). Entitlements go to the app's executable only.
while IFS= read -r -d '' library; do
  sign "$library"
done < <(find "$app/Contents" -type f \( -name '*.dylib' -o -name '*.so' \) -print0)
if [[ -d $app/Contents/Frameworks ]]; then
  while IFS= read -r -d '' framework; do
    if [[ -L $framework/Versions/Current ]]; then
      sign "$framework/Versions/$(readlink "$framework/Versions/Current")"
    else
      sign "$framework"
    fi
  done < <(find "$app/Contents/Frameworks" -maxdepth 1 -type d -name '*.framework' -print0)
fi
sign --entitlements "$entitlements" "$app"

echo "== Checking the signatures"
codesign --verify --strict --deep --verbose=2 "$app"
if [[ $(codesign --display --verbose=2 "$app" 2>&1) != *"flags="*runtime* ]]; then
  fail "the app is not signed with the hardened runtime"
fi
if [[ $(codesign --display --entitlements - "$app" 2>/dev/null) != *com.apple.security.automation.apple-events* ]]; then
  fail "the app's signature lacks the Apple events entitlement that quitting WorkBuddy needs"
fi

version=$(plutil -extract CFBundleShortVersionString raw -o - "$app/Contents/Info.plist")
dmg=$build_dir/Tavrolin-$version.dmg
echo "== Making $dmg"
ln -s /Applications "$stage/Applications"
rm -f "$dmg"
# hdiutil now and then finds the new volume busy on a loaded machine; a few tries, then stop.
made=0
for attempt in 1 2 3; do
  if hdiutil create -volname Tavrolin -srcfolder "$stage" -ov -format UDZO "$dmg"; then
    made=1
    break
  fi
  echo "hdiutil failed (attempt $attempt of 3)" >&2
  sleep 5
done
((made)) || fail "hdiutil could not make $dmg"
codesign --force --sign "$identity" "${timestamp[@]}" "$dmg"
codesign --verify --strict --verbose=2 "$dmg"

if ((notarize)); then
  echo "== Notarizing (waits for Apple's verdict, at most two hours)"
  verdict=$build_dir/notarization.json
  xcrun notarytool submit "$dmg" --keychain-profile "$profile" --wait --timeout 2h \
    --output-format json >"$verdict"
  # notarytool exits 0 on a rejection too: the verdict is in its status.
  status=$(plutil -extract status raw -o - "$verdict" 2>/dev/null || echo unknown)
  if [[ $status != Accepted ]]; then
    submission=$(plutil -extract id raw -o - "$verdict" 2>/dev/null || true)
    printf 'package-macos.sh: notarization ended %q\n' "$status" >&2
    if [[ -n $submission ]]; then
      xcrun notarytool log "$submission" --keychain-profile "$profile" >&2 || true
    fi
    exit 1
  fi
  xcrun stapler staple "$dmg"
  xcrun stapler validate "$dmg"
fi

echo "$dmg"
