# Sourced by the benchmark scripts that run the app and its peer in a window, from the repository's
# root: names the release build's programs ($build, $app, $peer, $adserver), starts Xvfb when there is
# no display, makes a temporary home ($home, its XDG folders exported; removed on exit) and gives
# require_built and median. Commands added to the array at_exit run on exit, first.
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
