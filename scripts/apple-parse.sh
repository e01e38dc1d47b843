#!/usr/bin/env bash
# Parses every translation unit of the product (app/ and host/, with their generated moc, qrc
# and QML files) as a macOS build compiles it: clang's Apple target at the deployment target,
# libc++ with Apple's availability markup, the SDK stand-ins of cmake/apple-sdk and
# tests/macos/include over the host's C library. A Linux-only header or name in a file, or a
# standard library part that the deployment target lacks, fails it. Not a Mac build: no
# Objective-C, no link, and the SDK is only the stand-ins.
#
#   scripts/apple-parse.sh [-j jobs] <build-dir>
#
# <build-dir> is best a -DTAVROLIN_MACOS_PERSONALITY=ON build, which lists the macos/ side of
# each platform folder; in a Linux build that side is parsed in place of the linux/ one.
# APPLE_PARSE_TARGET overrides the deployment target of the build's CMakeCache.txt (e.g. 10.14).
set -euo pipefail

usage() {
    echo "usage: $0 [-j jobs] <build-dir>" >&2
    exit 2
}

jobs=$(nproc)
while getopts 'j:' option; do
    case $option in
    j) jobs=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -eq 1 ]] || usage
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "apple-parse: -j wants a positive number, not '$jobs'" >&2; exit 2; }

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "$1" 2>/dev/null && pwd) || { echo "apple-parse: no build directory $1" >&2; exit 2; }
for file in CMakeCache.txt compile_commands.json; do
    [[ -f $build/$file ]] || { echo "apple-parse: no $file in $build" >&2; exit 2; }
done

target=${APPLE_PARSE_TARGET:-$(sed -n 's/^CMAKE_OSX_DEPLOYMENT_TARGET:[A-Z]*=//p' "$build/CMakeCache.txt")}
[[ $target =~ ^[0-9]+(\.[0-9]+){0,2}$ ]] || {
    echo "apple-parse: no macOS deployment target (CMAKE_OSX_DEPLOYMENT_TARGET in $build/CMakeCache.txt, or APPLE_PARSE_TARGET): '$target'" >&2
    exit 2
}

clang=$(command -v clang++ || command -v clang++-14) || { echo "apple-parse: clang++ not found" >&2; exit 2; }
libcxx=$(cd "$("$clang" -print-resource-dir)/../../../include/c++/v1" 2>/dev/null && pwd) || libcxx=
[[ -f $libcxx/__config_site ]] || { echo "apple-parse: libc++ headers not found beside $clang (apt-get install libc++-dev)" >&2; exit 2; }

case $(uname -m) in
x86_64) arch=x86_64 ;;
aarch64 | arm64) arch=arm64 ;;
*) echo "apple-parse: no Mac has this host's processor ($(uname -m))" >&2; exit 2 ;;
esac

# The host's C library, where the host clang finds it: its own headers, then glibc's.
mapfile -t c_dirs < <("$clang" -x c -E -v - </dev/null 2>&1 | sed -n '/^#include <\.\.\.> search starts here:$/,/^End of search list\.$/s/^ //p')
[[ ${#c_dirs[@]} -gt 0 ]] || { echo "apple-parse: $clang names no C include directories" >&2; exit 2; }

# A personality build lists the macOS side of the platform seam; a Linux build its own side.
personality=$(sed -n 's/^TAVROLIN_MACOS_PERSONALITY:BOOL=//p' "$build/CMakeCache.txt")
export APPLE_PARSE_PERSONALITY=${personality:-OFF}
export APPLE_PARSE_ROOT=$root APPLE_PARSE_BUILD=$build APPLE_PARSE_CLANG=$clang APPLE_PARSE_LIBCXX=$libcxx
export APPLE_PARSE_ARCH=$arch APPLE_PARSE_JOBS=$jobs APPLE_PARSE_DEPLOYMENT=$target
APPLE_PARSE_C_DIRS=$(printf '%s\n' "${c_dirs[@]}")
export APPLE_PARSE_C_DIRS

exec python3 - <<'PYTHON'
import concurrent.futures
import json
import os
import re
import shlex
import signal
import subprocess
import sys
import tempfile

env = os.environ
root, build = env["APPLE_PARSE_ROOT"], env["APPLE_PARSE_BUILD"]
sdk = os.path.join(root, "cmake", "apple-sdk")
stand_ins = os.path.join(root, "tests", "macos", "include")
# macOS's C headers all include <Availability.h>, so every file sees the deployment target's
# macros (nlohmann/json leaves out std::filesystem below 10.15 by them, for one).
prefix_headers = [os.path.join(sdk, "include", "Availability.h"),
                  os.path.join(stand_ins, "darwin_libc.h")]
linux_only_names = os.path.join(sdk, "linux_only_names.h")
clang_timeout = 300  # seconds for one file, generous

# Flags of the GCC build that clang does not take or the parse does not want, each with the
# number of arguments that follow it.
dropped_exact = {"-c": 0, "-o": 1, "-MF": 1, "-MT": 1, "-MQ": 1, "-MD": 0, "-MMD": 0,
                 "-fcoroutines": 0, "-Winvalid-pch": 0, "-Werror": 0, "-fno-gnu-unique": 0,
                 "-fno-fat-lto-objects": 0}
dropped_prefixes = ("-g", "-fsanitize", "-fno-sanitize", "-fconcepts-diagnostics-depth",
                    "-fdiagnostics-color", "-fmax-errors", "-flto", "--param")

# Glibc under an Apple target: Darwin's default of everything but the GNU extensions, and
# clang's Darwin nullability macros out of the way of glibc's __nonnull(...).
apple_flags = [
    f"--target={env['APPLE_PARSE_ARCH']}-apple-macos{env['APPLE_PARSE_DEPLOYMENT']}",
    "-stdlib=libc++", "-nostdinc", "-fno-color-diagnostics", "-ferror-limit=100",
    "-U__nonnull", "-U__nullable", "-U__null_unspecified", "-D_DEFAULT_SOURCE",
    "-Werror=unguarded-availability-new", "-Wno-unknown-warning-option",
]
leading_dirs = [os.path.join(sdk, "linux-only"), os.path.join(sdk, "include"), stand_ins,
                env["APPLE_PARSE_LIBCXX"]]
trailing_dirs = env["APPLE_PARSE_C_DIRS"].split("\n")


class Unit:
    """One translation unit's Apple-target flags: the build's own, rewritten for clang."""

    def __init__(self, entry, source):
        self.source = source
        self.directory = entry["directory"]
        self.flags = []
        self.includes = list(prefix_headers)
        self.pch_header = None
        arguments = entry_arguments(entry)
        listed = absolute(self.directory, entry["file"])
        skip = 0
        for i, argument in enumerate(arguments[1:], start=1):
            if skip:
                skip -= 1
            elif argument in dropped_exact:
                skip = dropped_exact[argument]
            elif argument.startswith(dropped_prefixes):
                pass
            elif argument == "-include" and i + 1 < len(arguments):
                skip = 1
                header = absolute(self.directory, arguments[i + 1])
                if os.path.basename(header).startswith("cmake_pch."):
                    self.pch_header = header
                elif header not in self.includes:
                    self.includes.append(header)
            elif absolute(self.directory, argument) != listed:
                self.flags.append(argument)

    def pch_key(self):
        return (self.pch_header, self.directory, tuple(self.flags), tuple(self.includes))

    def base_command(self):
        command = [env["APPLE_PARSE_CLANG"], *apple_flags]
        for folder in leading_dirs:
            command += ["-isystem", folder]
        command += self.flags
        for folder in trailing_dirs:
            command += ["-isystem", folder]
        for header in self.includes:
            command += ["-include", header]
        return command

    def pch_command(self, pch):
        return self.base_command() + ["-x", "c++-header", self.pch_header, "-o", pch]

    def parse_command(self, pch):
        # The target's precompiled header is part of what the build compiles: kept, made by
        # clang, or read as text where it was not made.
        command = self.base_command() + ["-fsyntax-only"]
        if pch:
            command += ["-include-pch", pch]
        elif self.pch_header:
            command += ["-include", self.pch_header]
        return command + ["-include", linux_only_names, self.source]


def absolute(directory, path):
    return os.path.normpath(os.path.join(directory, path))


def within(path, folder):
    return os.path.commonpath([path, folder]) == folder


def entry_arguments(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def product_source(entry):
    """The source of a target of app/ or host/ (generated ones too), by where its object goes:
    a test's stand-in that compiles a file of app/ is no part of the product."""
    source = absolute(entry["directory"], entry["file"])
    if os.path.basename(source).startswith("cmake_pch."):
        return None  # the build's own precompiling of a header, which the parse does itself
    if any(within(source, os.path.join(root, folder)) for folder in ("tests", "bench", "fuzz")):
        return None
    arguments = entry_arguments(entry)
    output = entry.get("output") or next(
        (arguments[i + 1] for i, a in enumerate(arguments[:-1]) if a == "-o"), None)
    if output is None:
        return None
    output = absolute(entry["directory"], output)
    return source if any(within(output, os.path.join(build, f)) for f in ("app", "host")) else None


def shown(path):
    if within(path, build):
        return os.path.join("<build>", os.path.relpath(path, build))
    return os.path.relpath(path, root) if within(path, root) else path


def printable(text):
    return "".join(c if c.isprintable() else f"\\x{ord(c):02x}" for c in text)


def run_clang(command, directory):
    """None on success, else clang's error lines."""
    try:
        run = subprocess.run(command, cwd=directory, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, errors="replace",
                             timeout=clang_timeout)
    except subprocess.TimeoutExpired:
        return [f"no answer from clang in {clang_timeout} s"]
    if run.returncode == 0:
        return None
    errors = [line for line in run.stderr.splitlines() if re.search(r"\berror:", line)]
    return errors or [f"clang ended with {run.returncode}"]


def make_pch(unit, pch):
    return pch if run_clang(unit.pch_command(pch), unit.directory) is None else None


def parse(unit, pch_future):
    pch = pch_future.result() if pch_future else None
    return unit.source, run_clang(unit.parse_command(pch), unit.directory)


with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as file:
    entries = json.load(file)
units = {}
for entry in entries:
    source = product_source(entry)
    if source and source not in units:
        units[source] = Unit(entry, source)

# A Linux build lists the linux/ side of each platform folder: parse the macos/ side instead,
# with the same target's flags, and leave out what only Linux has.
def macos_side(source):
    if not within(source, root) or within(source, build):
        return None
    parts = os.path.relpath(source, root).split(os.sep)
    if "linux" not in parts[:-1]:
        return None
    parts[parts.index("linux")] = "macos"
    return os.path.join(root, *parts)


if env["APPLE_PARSE_PERSONALITY"].upper() not in ("ON", "1", "TRUE", "YES"):
    replaced, left_out = [], []
    for source in sorted(s for s in units if macos_side(s)):
        sibling = macos_side(source)
        unit = units.pop(source)
        if os.path.exists(sibling) and sibling not in units:
            unit.source = sibling
            units[sibling] = unit
            replaced.append(shown(sibling))
        else:
            left_out.append(shown(source))
    print(f"apple-parse: {build} is a Linux build (no TAVROLIN_MACOS_PERSONALITY); parsing "
          f"{', '.join(replaced) or 'no macos/ file'} in place of their linux/ siblings"
          + (f", leaving out {', '.join(left_out)}" if left_out else ""))
if not units:
    print(f"apple-parse: no translation unit of app/ or host/ in {build}/compile_commands.json")
    sys.exit(2)

# A precompiled header for each set of files that share one, as the build has it.
groups = {}
for unit in units.values():
    if unit.pch_header:
        groups.setdefault(unit.pch_key(), []).append(unit)
shared = {key: members[0] for key, members in groups.items() if len(members) > 1}

signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))  # so that the headers are removed
with tempfile.TemporaryDirectory(prefix="apple-parse.") as scratch, \
        concurrent.futures.ThreadPoolExecutor(max_workers=int(env["APPLE_PARSE_JOBS"])) as pool:
    pchs = {key: pool.submit(make_pch, unit, os.path.join(scratch, f"{n}.pch"))
            for n, (key, unit) in enumerate(shared.items())}
    # The files without one first, so that the headers are ready when their files come up.
    ordered = sorted(units.values(), key=lambda u: (u.pch_key() in pchs, u.source))
    futures = [pool.submit(parse, u, pchs.get(u.pch_key())) for u in ordered]
    results = sorted(future.result() for future in futures)


def summary(source, errors):
    """The first error, then the file's own first ones: a header's error hides no other."""
    own = [e for e in errors if e.startswith(source + ":")]
    picked = errors[:1] + [e for e in own if e not in errors[:1]][:2]
    picked += [e for e in errors if e not in picked][: 3 - len(picked)]
    count = f"{len(errors)} errors" if len(errors) > 1 else "1 error"
    return f"{count}: " + " | ".join(e.replace(root + os.sep, "") for e in picked)


failed = 0
for source, errors in results:
    if errors is not None:
        failed += 1
        print(printable(f"FAIL {shown(source)}: {summary(source, errors)}"))
print(f"Apple-target parse: {len(results)} files, {failed} failed "
      f"(macOS {env['APPLE_PARSE_DEPLOYMENT']}, {env['APPLE_PARSE_ARCH']})")
sys.exit(1 if failed else 0)
PYTHON
