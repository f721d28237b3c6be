#!/usr/bin/env bash
# The SDK's first second after launch, over several processes: the SDK starts once per process, so
# each run of sdk_launch_benchmark times its peer (the same launch without the SDK, an empty screen)
# and then the SDK's launch, turn about. Prints the medians of the main thread's CPU in all and its
# longest slice, on the thread's CPU clock and on the wall clock, for the SDK and its peer, with the
# load average the runs saw. The loopback ad server runs as a program of its own, as the app's server is
# elsewhere, so its work is not counted as the main thread's.
#
#   bench/sdk_first_second.sh [RUNS]   (default 10; release build)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-10}"
source bench/windowed.sh
benchmark="$build/bench/sdk_launch_benchmark"
require_built "$benchmark" "$adserver"
start_ad_server
export TPC_AD_SERVER="$ad_server"

# The value of one of the benchmark's counters ("mainThreadCpuMs=10.2 …") in its output.
counter() { grep -o "\b$1=[0-9.e+-]*" "$home/out" | cut -d= -f2; }
counters=(mainThreadCpuMs longestSliceCpuMs mainThreadMs longestSliceMs peerMainThreadCpuMs peerLongestSliceCpuMs)
loads=()
core_page_requests() { grep -c '/mads/static/sdk/native/sdk-core-v40.html' "$home/adserver.log" || true; }
for _ in $(seq "$runs"); do
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  before=$(core_page_requests)
  "$benchmark" >"$home/out" 2>&1
  grep -q 'ERROR' "$home/out" && { grep 'ERROR' "$home/out" >&2; exit 1; }
  (( $(core_page_requests) > before )) || { echo "the SDK never asked for its core page" >&2; exit 1; }
  for name in "${counters[@]}"; do counter "$name" >>"$home/$name"; done
done
m() { median <"$home/$1"; }
echo "the first second after launch, median of $runs processes (load average $(printf '%s\n' "${loads[@]}" | median)):"
printf '  SDK   main thread CPU %5.1f ms in all, longest slice %4.1f ms (wall clock %5.1f ms in all, longest %4.1f ms)\n' \
  "$(m mainThreadCpuMs)" "$(m longestSliceCpuMs)" "$(m mainThreadMs)" "$(m longestSliceMs)"
printf '  peer  main thread CPU %5.1f ms in all, longest slice %4.1f ms   (the same launch without the SDK)\n' \
  "$(m peerMainThreadCpuMs)" "$(m peerLongestSliceCpuMs)"
echo "  aim: under 5 ms in all, no slice over 4 ms"
