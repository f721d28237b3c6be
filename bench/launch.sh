#!/usr/bin/env bash
# Whole-process launch, measured from outside: process start → first frame painted in a window →
# exit, for the app (--exit-after-first-frame) and for a bare GTK 4 window with one label, run turn
# about so both see the same machine. Prints each one's median wall time, CPU time (user and system,
# every thread) and peak resident memory, the app's ratios to the peer and the load average; then the
# libraries the app loads before main() (its whole dynamic-link closure) and whether the web engines
# are among them. The app leaves as its first frame is painted, before the work its launch put off
# until then (the ads SDK's start), as the peer leaves after its own first frame.
#
#   bench/launch.sh [RUNS]        (default 20; release build; starts Xvfb when there is no display)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-20}"
source bench/windowed.sh
require_built "$app" "$peer"
export TPC_AD_SERVER=http://127.0.0.1:9

# One run: "milliseconds kilobytes cpu-milliseconds" on stdout.
timed() {
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -f "%M %U %S" -o "$home/rss" "$@" >/dev/null 2>&1
  end=$EPOCHREALTIME
  echo "$(( (${end/./} - ${start/./}) / 1000 )) $(awk '{ print $1, ($2 + $3) * 1000 }' "$home/rss")"
}

# A first run of each warms the page cache, as a user's second launch would be.
timed "$app" --exit-after-first-frame >/dev/null
timed "$peer" >/dev/null
: >"$home/app" ; : >"$home/peer"
for _ in $(seq "$runs"); do
  timed "$app" --exit-after-first-frame >>"$home/app"
  timed "$peer" >>"$home/peer"
done
app_ms=$(cut -d' ' -f1 "$home/app" | median)
peer_ms=$(cut -d' ' -f1 "$home/peer" | median)
app_kb=$(cut -d' ' -f2 "$home/app" | median)
peer_kb=$(cut -d' ' -f2 "$home/peer" | median)
app_cpu=$(cut -d' ' -f3 "$home/app" | median)
peer_cpu=$(cut -d' ' -f3 "$home/peer" | median)
echo "launch to first frame and exit, median of $runs:"
printf '  app   %6.1f ms  CPU %6.1f ms  %6.1f MiB\n' "$app_ms" "$app_cpu" "$(echo "$app_kb / 1024" | bc -l)"
printf '  peer  %6.1f ms  CPU %6.1f ms  %6.1f MiB   (bare GTK 4 window, one label)\n' "$peer_ms" "$peer_cpu" \
  "$(echo "$peer_kb / 1024" | bc -l)"
printf '  ratio %6.2f×  CPU %6.2f×  (aim ≤ 1.1×)\n' "$(echo "$app_ms / $peer_ms" | bc -l)" "$(echo "$app_cpu / $peer_cpu" | bc -l)"
echo "  load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
libraries=$(ldd "$app" | grep -c '=>' || true)
engines=$(ldd "$app" | awk '{ print $1 }' | grep -E '^lib(webkitgtk|javascriptcoregtk)' | tr '\n' ' ' || true)
echo "libraries loaded before main(): $libraries (peer: $(ldd "$peer" | grep -c '=>'))"
echo "web engines among them: ${engines:-none}"
