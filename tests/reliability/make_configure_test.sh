#!/usr/bin/env bash
# `make` on a machine that lacks a package: the configure step names what CMake did not
# find, the missing Debian packages and the command that installs them, and fails.
# A cmake and a dpkg-query of our own stand in for a machine without libtelnet-dev.
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat >"$work/bin/cmake" <<'FAKE'
#!/bin/sh
echo "-- Checking for module 'libtelnet'"
echo "--   No package 'libtelnet' found"
echo "CMake Error at /usr/share/cmake/Modules/FindPkgConfig.cmake:607 (message):"
echo "  A required package was not found"
exit 1
FAKE
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
# Everything is installed but libtelnet-dev.
for last; do :; done
[ "$last" = libtelnet-dev ] && exit 1
echo "install ok installed"
FAKE
chmod +x "$work/bin/cmake" "$work/bin/dpkg-query"
status=0
PATH="$work/bin:$PATH" make -s -C "$source_dir" configure BUILD="$work/build" >"$work/out" 2>&1 || status=$?
fail() { echo "FAIL: $1"; echo "--- make said:"; cat "$work/out"; exit 1; }
[ "$status" -ne 0 ] || fail "make configure succeeded"
grep -q "No package 'libtelnet' found" "$work/out" || fail "CMake's reason is not shown"
grep -q "^Missing packages: libtelnet-dev$" "$work/out" || fail "the missing package is not named"
grep -q "make deps" "$work/out" || fail "no command to install it"
grep -q "sudo apt-get install libtelnet-dev" "$work/out" || fail "no apt-get command"
echo "ok"
