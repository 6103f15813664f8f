# What the package tests share, sourced with the build and source trees as $1 and $2:
# a scratch directory removed at exit, a skip with its reason (status 77, which ctest
# shows as skipped), and failures counted so that one run reports all of them.
set -uo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
skip() {
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}
