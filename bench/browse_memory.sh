#!/usr/bin/env bash
# The app's memory over browse cycles on the loopback ad server, windowed: each cycle opens a category
# from the home screen, waits for the screen's interstitial, goes back (the interstitial shows), closes
# it and goes back home. After each cycle the whole process tree's memory is read (the sum of every
# process's proportional set size, PSS: the app, its web processes, which are grandchildren under
# their sandbox, the network process and the script hosts). Prints the tree after cycles 1, 3, 10 and
# the last, the growth a cycle from the 3rd to the 10th and from the 10th to the last, how many web
# processes run at the end, and each program's share of the growth from the 3rd cycle to the last. The aim is no growth after the first three cycles. A bare window does
# not grow at all, so the peer here is flat memory.
#
#   bench/browse_memory.sh [CYCLES]   (default 30; release build; starts Xvfb when there is no display)
set -euo pipefail
cd "$(dirname "$0")/.."
cycles="${1:-30}"
source bench/windowed.sh
require_built "$app" "$adserver"
(( cycles > 10 )) || { echo "more than 10 cycles" >&2; exit 1; }

start_ad_server
snapshots="$home/snapshots"
mkdir -p "$snapshots"
{
  echo 'expect "Greetings"'
  for cycle in $(seq "$cycles"); do
    # The phrase list loads its interstitial when it opens; going back shows it once it is ready.
    printf 'tap "Greetings"\nexpect "play"\nuntil "interstitial ready"\ntap "back"\nexpect "Close Advertisement"\nwait 500\n'
    printf 'tap "Close Advertisement"\ntap "back"\nexpect "magnifier"\nwait 1000\nsnapshot cycle-%02d.png\nwait 1000\n' "$cycle"
  done
  # The app ends with its script: it stays after the last cycle, so that the cycle's reading of the
  # tree is taken before the app and its web processes go.
  echo 'wait 10000'
} >"$home/browse.script"

"$app" --ad-server "$ad_server" --script "$home/browse.script" --snapshot-dir "$snapshots" >"$home/out" 2>&1 &
app_pid=$!
at_exit+=('kill "$app_pid" 2>/dev/null || true')
declare -a pss
next=1
while (( next <= cycles )) && kill -0 "$app_pid" 2>/dev/null; do
  if [ -e "$snapshots/$(printf 'cycle-%02d.txt' "$next")" ]; then
    # One walk of the tree a cycle, well within a cycle's time.
    tree_pss_and_anon_kb_by_program "$app_pid" >"$home/programs-$next"
    pss[next]=$(awk '{ s += $2 } END { print s + 0 }' "$home/programs-$next")
    web=$(awk '$1 == "WebKitWebProces" { n = $4 } END { print n + 0 }' "$home/programs-$next")
    next=$((next + 1))
  fi
  sleep 0.1
done
if (( next <= cycles )); then
  echo "the app stopped after $((next - 1)) cycles (its output: $home/out)" >&2
  tail -5 "$home/out" >&2
  exit 1
fi
mib() { echo "$1 / 1024" | bc -l; }
per_cycle() { echo "($2 - $1) / 1024 / ($4 - $3)" | bc -l; }
echo "whole tree over $cycles browse cycles (load average $(cut -d' ' -f1 /proc/loadavg)):"
printf '  PSS after cycle 1 %6.1f MiB, 3 %6.1f MiB, 10 %6.1f MiB, %d %6.1f MiB; %s web processes\n' \
  "$(mib "${pss[1]}")" "$(mib "${pss[3]}")" "$(mib "${pss[10]}")" "$cycles" "$(mib "${pss[cycles]}")" "$web"
printf '  growth a cycle: %+.2f MiB (3 → 10), %+.2f MiB (10 → %d)  (aim: none after the third)\n' \
  "$(per_cycle "${pss[3]}" "${pss[10]}" 3 10)" "$(per_cycle "${pss[10]}" "${pss[cycles]}" 10 "$cycles")" "$cycles"
echo "  each program's growth a cycle, 3 → $cycles (PSS, then its anonymous part, which does not swing with other processes):"
join "$home/programs-3" "$home/programs-$cycles" |
  awk -v n="$((cycles - 3))" '{ printf "    %-16s %6.1f → %6.1f MiB  %+.2f MiB   anonymous %6.1f → %6.1f MiB  %+.2f MiB\n", $1, $2 / 1024, $5 / 1024, ($5 - $2) / 1024 / n, $3 / 1024, $6 / 1024, ($6 - $3) / 1024 / n }'
