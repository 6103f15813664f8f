#!/usr/bin/env bash
# The systemd units as the install writes them (here for this build tree's programs and
# share directory), checked by systemd-analyze verify for one instance each: every
# warning counts as a failure.
source "$(dirname "$0")/lib.sh"
command -v systemd-analyze >/dev/null || skip "systemd-analyze is missing (make deps installs systemd)"

# Where even a unit known to be good cannot be verified, verify cannot run here.
printf '[Service]\nType=oneshot\nExecStart=/bin/true\n' >"$work/probe.service"
systemd-analyze verify --man=no "$work/probe.service" >/dev/null 2>&1 ||
    skip "systemd-analyze verify cannot run here: $(systemd-analyze verify --man=no "$work/probe.service" 2>&1 | head -n 1)"

"${CMAKE:-cmake}" -DBINDIR="$build/bin" -DDATADIR="$build/share/muralix" -DOUT="$work/units" \
    -P "$source/packaging/systemd/configure-units.cmake" || exit 1
cd "$work/units" || exit 1
units=()
for template in *@.service *@.timer; do
    units+=("$PWD/${template/@./@$(systemd-escape --path /srv/bbs/wall).}")
    cp "$template" "${units[-1]}"
done
# The manual pages are checked by the package test; here they are not installed.
if ! report=$(systemd-analyze verify --man=no "${units[@]}" 2>&1) || [ -n "$report" ]; then
    echo "FAILED: systemd-analyze verify:"
    echo "$report"
    exit 1
fi
echo "verified: ${units[*]##*/}"
