#!/usr/bin/env bash
# The app's memory over browse cycles on the loopback ad server, windowed: each cycle opens a category
# from the home screen, waits for the screen's interstitial, goes back (the interstitial shows), closes
# it and goes back home. After each cycle the whole process tree's memory is read (the sum of every
# process's proportional set size, PSS: the app, its web processes, which are grandchildren under
# their sandbox, the network process and the script hosts). Prints, for the whole tree and for the
# app's own process beside it, the memory after cycles 1, 3, 10 and the last and the growth a cycle
# from the 3rd on (the slope of a straight line fitted through every cycle's reading, which the swings
# of single readings move less than the difference of two); then how many web processes run at the
# end, and each program's share of the growth from the 3rd cycle to the last. The app's own process is
# read by its PSS and by its anonymous part (its heap and other memory of its own, which does not swing
# with how many other processes on the machine map the same libraries) and, where gdb is installed and
# may attach to the app, by its heap in use: the bytes its allocations hold, which gdb has the app's
# allocator print on its standard error (the app stops for half a second as it does). The anonymous
# part counts as well what the allocator keeps of freed memory for later, some 30 MiB that comes and
# goes with the screens; the heap in use does not, so it shows what a cycle keeps. The aim is no growth
# after the first three cycles, under 0.1 MiB a cycle for the app's process. A bare window does not
# grow at all, so the peer here is flat memory.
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
    # The tree is read as the snapshot's texts appear, which takes a second or two on a busy machine:
    # the app stands still meanwhile. The snapshot waits until the app is at rest, three seconds after
    # the home screen came back: two seconds after its last frame the app gives back what its allocator
    # keeps of freed memory.
    printf 'tap "Close Advertisement"\ntap "back"\nexpect "magnifier"\nwait 3000\nsnapshot cycle-%02d.png\nwait 3000\n' "$cycle"
  done
  # The app ends with its script: it stays after the last cycle, so that the cycle's reading of the
  # tree is taken before the app and its web processes go.
  echo 'wait 30000'
} >"$home/browse.script"

"$app" "${ad_arguments[@]}" --script "$home/browse.script" --snapshot-dir "$snapshots" >"$home/out" 2>&1 &
app_pid=$!
at_exit+=('kill "$app_pid" 2>/dev/null || true')
declare -a pss app_pss app_anon app_rss app_heap app_system app_arenas
gdb=$(command -v gdb || true)
# The app's process, by the name the kernel keeps for it (its first 15 characters).
app_name=$(basename "$app" | cut -c1-15)
next=1
while (( next <= cycles )) && kill -0 "$app_pid" 2>/dev/null; do
  if [ -e "$snapshots/$(printf 'cycle-%02d.txt' "$next")" ]; then
    # One walk of the tree a cycle, while the app stands still after its snapshot.
    tree_pss_and_anon_kb_by_program "$app_pid" >"$home/programs-$next"
    pss[next]=$(awk '{ s += $2 } END { print s + 0 }' "$home/programs-$next")
    app_pss[next]=$(awk -v p="$app_name" '$1 == p { print $2 }' "$home/programs-$next")
    app_anon[next]=$(awk -v p="$app_name" '$1 == p { print $3 }' "$home/programs-$next")
    web=$(awk '$1 == "WebKitWebProces" { n = $4 } END { print n + 0 }' "$home/programs-$next")
    app_rss[next]=$(awk '/^VmRSS:/ { print $2 }' /proc/"$app_pid"/status)
    app_heap[next]=0
    app_system[next]=0
    app_arenas[next]=0
    if [ -n "$gdb" ]; then
      printed=$(grep -c '^Total (incl. mmap):' "$home/out" || true)
      "$gdb" -p "$app_pid" -batch -ex 'call (void) malloc_stats()' >/dev/null 2>&1 || true
      if (( $(grep -c '^Total (incl. mmap):' "$home/out" || true) > printed )); then
        app_heap[next]=$(awk '/^Total \(incl. mmap\):/ { total = 1; next } total && /^in use bytes/ { kb = $NF / 1024; total = 0 } END { printf "%d\n", kb }' "$home/out")
        app_system[next]=$(awk '/^Total \(incl. mmap\):/ { total = 1; next } total && /^system bytes/ { kb = $NF / 1024; total = 0 } END { printf "%d\n", kb }' "$home/out")
        # The arenas of the last report: its lines since the one before.
        app_arenas[next]=$(awk '/^Arena [0-9]+:/ { n++ } /^Total \(incl. mmap\):/ { last = n; n = 0 } END { print last + 0 }' "$home/out")
      fi
    fi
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
# The growth a cycle, in MiB, of readings (KiB, one a cycle) from cycle $1 to the last: the slope of the
# least-squares line through them.
slope() {
  local from=$1
  shift
  printf '%s\n' "$@" | awk -v from="$from" 'NR >= from { n++; sx += NR; sy += $1; sxx += NR * NR; sxy += NR * $1 }
    END { print (n * sxy - sx * sy) / (n * sxx - sx * sx) / 1024 }'
}
# One line of readings: after cycles 1, 3, 10 and the last, and the growth a cycle from the 3rd on.
readings() {
  local -n values=$1
  printf '%6.1f MiB, 3 %6.1f MiB, 10 %6.1f MiB, %d %6.1f MiB; %+.2f MiB a cycle from the 3rd' \
    "$(mib "${values[1]}")" "$(mib "${values[3]}")" "$(mib "${values[10]}")" "$cycles" "$(mib "${values[cycles]}")" \
    "$(slope 3 "${values[@]}")"
}
# Readings (KiB, one a cycle) from cycle 5 on: the fifth, the lowest and highest, and the farthest any
# is from the fifth, in MiB.
spread() {
  printf '%s\n' "$@" | awk 'NR == 5 { first = lo = hi = $1 } NR > 5 { if ($1 < lo) lo = $1; if ($1 > hi) hi = $1 }
    END { far = (hi - first > first - lo) ? hi - first : first - lo
          printf "%.1f MiB at cycle 5, %.1f–%.1f MiB after, at most %.1f MiB from the fifth", first / 1024, lo / 1024, hi / 1024, far / 1024 }'
}
echo "memory over $cycles browse cycles with $(ad_units_text) (load average $(cut -d' ' -f1 /proc/loadavg)), after cycle 1:"
echo "  whole tree PSS           $(readings pss)"
echo "  app's process PSS        $(readings app_pss)"
echo "  app's process resident   $(readings app_rss)"
echo "  app's process anonymous  $(readings app_anon)"
# Read every cycle, or gdb could not attach (the system's ptrace policy) and the rows are left out.
if [ "$(printf '%s\n' "${app_heap[@]}" | grep -c '^[1-9]')" = "$cycles" ]; then
  echo "  app's process heap in use $(readings app_heap)"
  echo "  what its allocator holds from the system $(readings app_system); $(printf '%s\n' "${app_arenas[@]}" | tail -1) arenas at the end"
fi
echo "  app's process resident: $(spread "${app_rss[@]}") (aim: at most 10 MiB)"
echo "  app's process anonymous, cycle by cycle (MiB): $(printf '%s\n' "${app_anon[@]}" | awk '{ printf "%s%.0f", (NR > 1 ? " " : ""), $1 / 1024 }')"
echo "  aim: none after the third cycle, the app's process under 0.1 MiB a cycle; $web web processes at the end"
echo "  each program's growth a cycle, 3 → $cycles (PSS, then its anonymous part, which does not swing with other processes):"
join "$home/programs-3" "$home/programs-$cycles" |
  awk -v n="$((cycles - 3))" '{ printf "    %-16s %6.1f → %6.1f MiB  %+.2f MiB   anonymous %6.1f → %6.1f MiB  %+.2f MiB\n", $1, $2 / 1024, $5 / 1024, ($5 - $2) / 1024 / n, $3 / 1024, $6 / 1024, ($6 - $3) / 1024 / n }'
