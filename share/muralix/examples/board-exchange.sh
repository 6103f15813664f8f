#!/bin/sh
# One exchange of a Muralix board with its co-ordinator, for cron (board.crontab) or a
# timer: send the wall's new quotes, hand them to the tosser, poll the co-ordinator
# (which sends and fetches in one session), toss what came, merge it into the wall.
#
# Change the four settings below to your board's, or set them in the environment (a
# systemd unit can): the IBBS directory (by default the directory it is started in,
# as its crontab line and its timer start it), the directory of crashmail.prefs and
# binkd.conf, the co-ordinator's address, and where mxl-ibbs is installed (by default
# the bin/ beside the share/ this script was installed in).
IBBS=${MURALIX_IBBS:-.}
FTN=${MURALIX_FTN:-/bbs/ftn}
HUB=${MURALIX_HUB:-1:234/1}
BIN=${MURALIX_BIN:-$(cd "$(dirname "$0")/../../.." && pwd)/bin}

# Each step runs even when one before it failed (a failed poll still lets what arrived
# earlier be merged); the status says whether any failed. A stale lock of a crashed run
# would make crashmail wait for ever: every tool is bounded by timeout.
status=0
cd "$IBBS" || exit 1
"$BIN/mxl-ibbs" -IBBSOUT >/dev/null || status=1
timeout 600 /usr/bin/crashmail SETTINGS "$FTN/crashmail.prefs" SCAN >/dev/null || status=1
# binkd's exit status says nothing (a refused connection exits 0): its log tells.
timeout 600 /usr/sbin/binkd -p -P "$HUB" "$FTN/binkd.conf" || status=1
timeout 600 /usr/bin/crashmail SETTINGS "$FTN/crashmail.prefs" TOSS >/dev/null || status=1
"$BIN/mxl-ibbs" -IBBSIN >/dev/null || status=1
exit $status
