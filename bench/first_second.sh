#!/usr/bin/env bash
# The second after the first frame, in a window: the app's main thread from its first frame to one
# second later, turn about with a bare GTK 4 window with one label, one process each
# (first_second_benchmark: a launch happens once a process). Prints each one's medians of the main
# thread's CPU in all, its longest slice (on its CPU clock and on the wall clock) and how many slices
# took longer than a frame of CPU (a tap on the screen waits for the slice it lands in), the app's
# ratio to the peer, and the load average the runs saw. The loopback ad server runs as a program of its
# own, as the app's server is elsewhere, so its work is not counted as the main thread's.
#
#   bench/first_second.sh [RUNS]   (default 10; release build; starts Xvfb when there is no display)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-10}"
source bench/windowed.sh
benchmark="$build/bench/first_second_benchmark"
require_built "$benchmark" "$adserver"
start_ad_server
export TPC_AD_SERVER="$ad_server"

counters=(mainThreadCpuMs mainThreadMs longestSliceCpuMs longestSliceMs slicesOverAFrameCpu)
core_page_requests() { grep -c '/mads/static/sdk/native/sdk-core-v40.html' "$home/adserver.log" || true; }
# One process of a side (App or BareWindow); its counters added to $home/<side>-<counter>.
run() {
  local before name
  before=$(core_page_requests)
  "$benchmark" --benchmark_filter="^BM_$1FirstSecond" --benchmark_format=json >"$home/out" 2>"$home/log"
  grep -q '"error_occurred": true' "$home/out" && { grep '"error_message"' "$home/out" >&2; exit 1; }
  if [ "$1" = App ] && (( $(core_page_requests) == before )); then
    echo "the app's SDK never asked for its core page" >&2
    exit 1
  fi
  for name in "${counters[@]}"; do
    grep -o "\"$name\": [0-9.e+-]*" "$home/out" | cut -d' ' -f2 >>"$home/$1-$name"
  done
}

# A first run of each fills the GL driver's shader cache and the app's settings in the fresh home, as a
# user's earlier launches have.
run App
run BareWindow
rm -f "$home"/App-* "$home"/BareWindow-*
loads=()
for _ in $(seq "$runs"); do
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  run App
  run BareWindow
done
m() { median <"$home/$1"; }
echo "the second after the first frame, main thread, median of $runs processes each (load average $(printf '%s\n' "${loads[@]}" | median)):"
for side in App BareWindow; do
  printf '  %-11s CPU %6.1f ms in all (wall clock %6.1f ms), longest slice %5.1f ms of CPU (wall clock %5.1f ms), %.0f slices over a frame\n' \
    "$side" "$(m "$side-mainThreadCpuMs")" "$(m "$side-mainThreadMs")" "$(m "$side-longestSliceCpuMs")" \
    "$(m "$side-longestSliceMs")" "$(m "$side-slicesOverAFrameCpu")"
done
# The ratio of two medians, or "—" when the peer's is nothing.
ratio() { awk -v a="$(m "App-$1")" -v b="$(m "BareWindow-$1")" 'BEGIN { if (b > 0) printf "%.1f×", a / b; else print "—" }'; }
echo "  ratio of CPU in all $(ratio mainThreadCpuMs), of the longest slice $(ratio longestSliceCpuMs)  (aim: the home screen answers a tap within a frame: no slice over 16.7 ms)"
