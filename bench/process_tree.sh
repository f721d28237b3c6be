#!/usr/bin/env bash
# The app at rest on its home screen with its banner (loopback ad server), measured from outside over
# its whole process tree (the web engine's processes are grandchildren, under their sandbox), turn
# about with a bare GTK 4 window with one label: from SETTLE seconds after start, the CPU the tree
# uses over WINDOW seconds while nothing moves (percent of one core), then its memory (the sum of
# every process's proportional set size, PSS) and how many web processes it runs. Prints each one's
# median and the app's ratio to the peer, with the load average the runs saw.
#
#   bench/process_tree.sh [RUNS] [SETTLE] [WINDOW]   (defaults 5, 10, 10; release build; starts Xvfb
#                                                    when there is no display)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
settle="${2:-10}"
window="${3:-10}"
source bench/windowed.sh
require_built "$app" "$peer" "$adserver"

start_ad_server

# One run of a program: "cpu-percent pss-kb web-processes" on stdout.
measure() {
  local pid ticks
  "$@" >"$home/out" 2>&1 &
  pid=$!
  sleep "$settle"
  tree_cpu_ticks_by_pid "$pid" >"$home/ticks-before"
  sleep "$window"
  tree_cpu_ticks_by_pid "$pid" >"$home/ticks-after"
  ticks=$(tree_cpu_ticks_between "$home/ticks-before" "$home/ticks-after")
  echo "$(echo "$ticks * 100 / ($window * $(getconf CLK_TCK))" | bc -l) $(tree_pss_kb "$pid") $(web_processes "$pid")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  if [ "$1" = "$app" ] && ! grep -q adViewDidReceiveAd "$home/out"; then
    echo "the app's banner did not show" >&2
  fi
}

: >"$home/app"
: >"$home/peer"
loads=()
for _ in $(seq "$runs"); do
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  measure "$app" --ad-server "$ad_server" >>"$home/app"
  measure "$peer" --stay-open >>"$home/peer"
done
app_cpu=$(cut -d' ' -f1 "$home/app" | median)
peer_cpu=$(cut -d' ' -f1 "$home/peer" | median)
app_kb=$(cut -d' ' -f2 "$home/app" | median)
peer_kb=$(cut -d' ' -f2 "$home/peer" | median)
app_web=$(cut -d' ' -f3 "$home/app" | median)
echo "at rest from ${settle} s after start, median of $runs (load average $(printf '%s\n' "${loads[@]}" | median)):"
printf '  app   CPU %5.2f %% of a core over %s s   whole tree %6.1f MiB PSS   web processes %s\n' \
  "$app_cpu" "$window" "$(echo "$app_kb / 1024" | bc -l)" "$app_web"
printf '  peer  CPU %5.2f %% of a core over %s s   whole tree %6.1f MiB PSS   (bare GTK 4 window, one label)\n' \
  "$peer_cpu" "$window" "$(echo "$peer_kb / 1024" | bc -l)"
printf '  memory ratio %4.2f×  (aim ≤ 2×); CPU aim 0 %% when nothing moves\n' "$(echo "$app_kb / $peer_kb" | bc -l)"
