# Sourced by the benchmark scripts that run the app and its peer in a window, from the repository's
# root: names the release build's programs ($build, $app, $peer, $adserver), starts Xvfb when there is
# no display, makes a temporary home ($home, its XDG folders exported; removed on exit) and gives
# require_built, median, the loopback ad server and readings of a whole process tree. Commands added
# to the array at_exit run on exit, first.
build="${TPC_BUILD_DIR:-build/release}"
app="$build/app/tonalPhraseCompanion"
peer="$build/bench/gtk_peer_window"
adserver="$build/tools/adserver/tpc-adserver"

# Stops the script unless every program named was built.
require_built() {
  local program
  for program in "$@"; do
    [ -x "$program" ] || { echo "missing $program: cmake --preset release && cmake --build --preset release" >&2; exit 1; }
  done
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

if [ -z "${DISPLAY:-}" ]; then
  source scripts/xvfb
  tpc_start_xvfb
fi
home="$(mktemp -d)"
at_exit=()
trap 'for command in "${at_exit[@]}"; do eval "$command"; done; rm -rf "$home"; [ -n "${TPC_XVFB_PID:-}" ] && kill "$TPC_XVFB_PID" 2>/dev/null || true' EXIT
export XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_DATA_HOME="$home/data"
export GST_AUDIO_SINK=fakesink
mkdir -p "$XDG_CONFIG_HOME"

# Starts the loopback ad server on the fixtures, for the rest of the script; sets $ad_server, and
# $ad_arguments to the app's arguments for it. Those are the ad units ./run gives the app (its banners
# through a waterfall, its interstitials through the ad-URL adapter, four video interstitials preloaded),
# unless TPC_BENCH_AD_UNITS=plain leaves the app its own (two plain and two video interstitials).
start_ad_server() {
  "$adserver" --fixtures tools/adserver/fixtures --port-file "$home/port" --log "$home/adserver.log" >/dev/null 2>&1 &
  server_pid=$!
  at_exit+=('kill "$server_pid" 2>/dev/null || true')
  for _ in $(seq 100); do [ -s "$home/port" ] && break; sleep 0.05; done
  [ -s "$home/port" ] || { echo "the ad server did not start" >&2; exit 1; }
  ad_server="http://127.0.0.1:$(cat "$home/port")"
  ad_arguments=(--ad-server "$ad_server")
  if [ "${TPC_BENCH_AD_UNITS:-run}" = run ]; then
    ad_arguments+=(--banner-ad-unit tpc-banner-0001/waterfall --interstitial-ad-unit tpc-interstitial-0001/ad-url)
  fi
}
# Which ad units the app was given, for a report's heading.
ad_units_text() {
  [ "${TPC_BENCH_AD_UNITS:-run}" = run ] && echo "./run's ad units" || echo "the app's own ad units"
}

# A process and every descendant (the web engine's processes are grandchildren), one pid a line.
tree() {
  local children child
  echo "$1"
  children=$(cat /proc/"$1"/task/*/children 2>/dev/null || true)
  for child in $children; do tree "$child"; done
}
# Clock ticks on a CPU (user and system, threads that ended included) of each process of the tree,
# "pid ticks" a line.
tree_cpu_ticks_by_pid() {
  local pid
  for pid in $(tree "$1"); do
    awk '{ print $1, $14 + $15 }' /proc/"$pid"/stat 2>/dev/null || true
  done
}
# The ticks the tree spent between two readings of tree_cpu_ticks_by_pid (files): a process that came
# counts all of its ticks, one that went counts none (what it spent before it went is not known).
tree_cpu_ticks_between() {
  awk 'NR == FNR { before[$1] = $2; next } { s += $2 - ($1 in before ? before[$1] : 0) } END { print s + 0 }' "$1" "$2"
}
# The tree's PSS and the anonymous part of it (Pss_Anon: the process's own memory, which does not swing
# with how many other processes on the machine map the same libraries) in KiB, summed by program, and
# how many processes run it ("tonalPhraseComp 140000 110000 1" …), one program a line. One walk of the
# tree, which takes a second or two on a busy machine.
tree_pss_and_anon_kb_by_program() {
  local pid
  for pid in $(tree "$1"); do
    echo "$(cat /proc/"$pid"/comm 2>/dev/null) $(awk '/^Pss:/ { p = $2 } /^Pss_Anon:/ { a = $2 } END { print p, a }' /proc/"$pid"/smaps_rollup 2>/dev/null)"
  done | awk 'NF == 3 { s[$1] += $2; a[$1] += $3; n[$1]++ } END { for (p in s) print p, s[p], a[p], n[p] }' | sort
}
