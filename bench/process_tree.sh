#!/usr/bin/env bash
# The app at rest on its home screen with its banner (loopback ad server, the ad units ./run gives, unless
# TPC_BENCH_AD_UNITS=plain), measured from outside over
# its whole process tree (the web engine's processes are grandchildren, under their sandbox), turn
# about with a bare GTK 4 window with one label: from SETTLE seconds after start, the CPU the whole tree
# uses over WINDOW seconds while nothing moves (percent of one core; the app's own process's share
# beside it), then its memory (the sum of every process's proportional set size, PSS) and how many web
# processes it runs. Prints each one's median and the app's ratio to the peer, with the load average
# the runs saw, then the median PSS of each program and its anonymous part (its own memory, steadier
# than PSS, which swings with how many other processes on the machine map the same libraries).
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

# One run of a program: "tree-cpu-percent pss-kb web-processes own-cpu-percent" on stdout (the whole
# tree's CPU, then the program's own process's); its programs' "name pss anon" lines added to
# $home/programs.
measure() {
  local pid ticks own
  "$@" >"$home/out" 2>&1 &
  pid=$!
  sleep "$settle"
  tree_cpu_ticks_by_pid "$pid" >"$home/ticks-before"
  sleep "$window"
  tree_cpu_ticks_by_pid "$pid" >"$home/ticks-after"
  ticks=$(tree_cpu_ticks_between "$home/ticks-before" "$home/ticks-after")
  own=$(tree_cpu_ticks_between <(grep "^$pid " "$home/ticks-before") <(grep "^$pid " "$home/ticks-after"))
  tree_pss_and_anon_kb_by_program "$pid" >"$home/programs-now"
  cat "$home/programs-now" >>"$home/programs"
  echo "$(echo "$ticks * 100 / ($window * $(getconf CLK_TCK))" | bc -l)" \
    "$(awk '{ s += $2 } END { print s + 0 }' "$home/programs-now")" \
    "$(awk '$1 == "WebKitWebProces" { n = $4 } END { print n + 0 }' "$home/programs-now")" \
    "$(echo "$own * 100 / ($window * $(getconf CLK_TCK))" | bc -l)"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  if [ "$1" = "$app" ] && ! grep -q adViewDidReceiveAd "$home/out"; then
    echo "the app's banner did not show" >&2
  fi
}

# A first run of each fills the GL driver's shader cache in the fresh home, as a user's earlier launches
# have: otherwise the program measured first compiles the window's shaders and keeps the heap that took
# (about 17 MiB more of its own memory, with the software renderer).
"$app" --exit-after-first-frame "${ad_arguments[@]}" >/dev/null 2>&1
"$peer" >/dev/null 2>&1
: >"$home/app"
: >"$home/peer"
: >"$home/programs"
loads=()
for _ in $(seq "$runs"); do
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  measure "$app" "${ad_arguments[@]}" >>"$home/app"
  measure "$peer" --stay-open >>"$home/peer"
done
app_cpu=$(cut -d' ' -f1 "$home/app" | median)
peer_cpu=$(cut -d' ' -f1 "$home/peer" | median)
app_kb=$(cut -d' ' -f2 "$home/app" | median)
peer_kb=$(cut -d' ' -f2 "$home/peer" | median)
app_web=$(cut -d' ' -f3 "$home/app" | median)
app_own_cpu=$(cut -d' ' -f4 "$home/app" | median)
echo "at rest from ${settle} s after start, with $(ad_units_text), median of $runs (load average $(printf '%s\n' "${loads[@]}" | median)):"
printf '  app   whole tree CPU %5.2f %% of a core over %s s (the app'"'"'s own process %5.2f %%)   whole tree %6.1f MiB PSS   web processes %s\n' \
  "$app_cpu" "$window" "$app_own_cpu" "$(echo "$app_kb / 1024" | bc -l)" "$app_web"
printf '  peer  whole tree CPU %5.2f %% of a core over %s s   whole tree %6.1f MiB PSS   (bare GTK 4 window, one label)\n' \
  "$peer_cpu" "$window" "$(echo "$peer_kb / 1024" | bc -l)"
printf '  memory ratio %4.2f×  (aim ≤ 2×); CPU aim 0 %% when nothing moves\n' "$(echo "$app_kb / $peer_kb" | bc -l)"
echo "  each program, median of the runs in which it ran (MiB; several of a name summed; gtk_peer_window is the peer):"
for program in $(cut -d' ' -f1 "$home/programs" | sort -u); do
  pss=$(awk -v p="$program" '$1 == p { print $2 }' "$home/programs" | median)
  anon=$(awk -v p="$program" '$1 == p { print $3 }' "$home/programs" | median)
  printf '    %-16s PSS %6.1f   of it anonymous %6.1f\n' "$program" "$(echo "$pss / 1024" | bc -l)" "$(echo "$anon / 1024" | bc -l)"
done
