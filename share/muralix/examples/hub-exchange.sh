#!/bin/sh
# One exchange of the Muralix co-ordinator, for cron (hub.crontab) or a timer, while its
# binkd runs as the server the boards poll: toss what the boards sent, merge their
# packets into the wall, send everything queued to every board of the node list, and
# hand it to the tosser, so that each board's next poll fetches it.
#
# Change the three settings below to your board's, or set them in the environment (a
# systemd unit can): the IBBS directory (by default the directory it is started in,
# as its crontab line and its timer start it), the directory of crashmail.prefs, and
# where mxl-ibbs is installed (by default the bin/ beside the share/ this script was
# installed in).
IBBS=${MURALIX_IBBS:-.}
FTN=${MURALIX_FTN:-/bbs/ftn}
BIN=${MURALIX_BIN:-$(cd "$(dirname "$0")/../../.." && pwd)/bin}

# Each step runs even when one before it failed; the status says whether any failed.
# A stale lock of a crashed run would make crashmail wait for ever: it is bounded by
# timeout.
status=0
cd "$IBBS" || exit 1
timeout 600 /usr/bin/crashmail SETTINGS "$FTN/crashmail.prefs" TOSS >/dev/null || status=1
"$BIN/mxl-ibbs" -IBBSIN >/dev/null || status=1
"$BIN/mxl-ibbs" -IBBSOUT >/dev/null || status=1
timeout 600 /usr/bin/crashmail SETTINGS "$FTN/crashmail.prefs" SCAN >/dev/null || status=1
exit $status
