#!/usr/bin/env bash
# The throughput benchmark. Builds a Release tree, generates programs of each size, and compiles
# each with vortel and with the bare line translator in pairs, alternating which goes first, all
# pinned to one core where taskset works. Prints, per size, the lines per second of each (from the
# median processor time), the ratio of their times (median of the pairs, with the lowest and the
# highest), the peak memory of each, the output sizes and a digest of vortel's .SRC, so that a
# change can be checked to leave the output byte for byte as it was; then the start-up time of
# a five-line program.
#
# usage: bench/run.sh [-r RUNS] [-c CPU] [-b BUILD_DIR] [LINES...]
#   defaults: 3 runs, the last core this process may use, build-bench, 10000 100000 1000000
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=3
cpu=""
build="$root/build-bench"
while getopts "r:c:b:" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    c) cpu=$OPTARG ;;
    b) build=$OPTARG ;;
    *) echo "usage: $0 [-r RUNS] [-c CPU] [-b BUILD_DIR] [LINES...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 100000 1000000)

if [ ! -f "$build/CMakeCache.txt" ]; then
  generator=()
  command -v ninja > /dev/null 2>&1 && generator=(-G Ninja)
  cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release > /dev/null
fi
cmake --build "$build" --target vortel vortel_bench_gen vortel_bare vortel_bench_time > /dev/null
vortel="$build/vortel"
gen="$build/bench/vortel_bench_gen"
bare="$build/bench/vortel_bare"
timer="$build/bench/vortel_bench_time"

pin=()
if [ -z "$cpu" ]; then
  cpu=$(( $(nproc) - 1 ))
fi
if command -v taskset > /dev/null 2>&1 && taskset -c "$cpu" true 2> /dev/null; then
  pin=(taskset -c "$cpu")
  where="pinned to core $cpu"
else
  where="not pinned (taskset missing or refused)"
fi

median() { printf '%s\n' "$@" | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
# "processor-seconds wall-seconds peak-kilobytes" of one run; a failing run ends the script.
time_vortel() { "${pin[@]}" "$timer" "$vortel" "$prog.bas" /q; }
time_bare() { "${pin[@]}" "$timer" "$bare" "$prog.bas" "$prog.bare"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "vortel benchmark: $runs paired runs per size, $where; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "times are processor time (user + system); ratio = vortel time / bare translator time"
printf '%9s %14s %14s %7s %7s %7s %11s %11s %12s %12s  %s\n' lines "vortel line/s" "bare line/s" ratio \
  low high "vortel peak" "bare peak" "vortel .SRC" "bare out" "sha256 of .SRC"
for lines in "${sizes[@]}"; do
  prog="$work/prog$lines"
  "$gen" "$lines" 1 > "$prog.bas"
  # An untimed run first: it proves the program compiles without errors and warms the caches.
  "$vortel" "$prog.bas" /q > /dev/null || { echo "vortel failed on $prog.bas:" >&2; head "$prog.ERR" >&2; exit 1; }
  if [ -s "$prog.ERR" ]; then echo "the generated program has errors:" >&2; head "$prog.ERR" >&2; exit 1; fi
  vcpu=() bcpu=() ratios=() vpeak=0 bpeak=0
  for ((r = 0; r < runs; r++)); do
    if ((r % 2 == 0)); then
      v=$(time_vortel)
      b=$(time_bare)
    else
      b=$(time_bare)
      v=$(time_vortel)
    fi
    read -r vc _ vr <<< "$v"
    read -r bc _ br <<< "$b"
    vcpu+=("$vc") bcpu+=("$bc")
    ratios+=("$(awk -v v="$vc" -v b="$bc" 'BEGIN { printf "%.3f", v / b }')")
    ((vr > vpeak)) && vpeak=$vr
    ((br > bpeak)) && bpeak=$br
  done
  vm=$(median "${vcpu[@]}") bm=$(median "${bcpu[@]}") mid=$(median "${ratios[@]}")
  low=$(printf '%s\n' "${ratios[@]}" | sort -g | head -1)
  high=$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)
  printf '%9d %14.0f %14.0f %7.2f %7.2f %7.2f %8.1f MB %8.1f MB %12d %12d  %.16s\n' "$lines" \
    "$(awk -v n="$lines" -v t="$vm" 'BEGIN { print n / t }')" \
    "$(awk -v n="$lines" -v t="$bm" 'BEGIN { print n / t }')" "$mid" "$low" "$high" \
    "$(awk -v k="$vpeak" 'BEGIN { print k / 1024 }')" "$(awk -v k="$bpeak" 'BEGIN { print k / 1024 }')" \
    "$(wc -c < "$prog.SRC")" "$(wc -c < "$prog.bare")" "$(sha256sum "$prog.SRC")"
  rm -f "$prog".*
done

# Start-up: the shipped five-line example, many times over.
cp "$root/examples/hello.bas" "$work/hello.bas"
read -r sc sw _ <<< "$("${pin[@]}" "$timer" -n 200 "$vortel" "$work/hello.bas" /q)"
awk -v c="$sc" -v w="$sw" 'BEGIN { printf "start-up (examples/hello.bas, median of 200 runs): %.2f ms processor, %.2f ms wall\n", c * 1000, w * 1000 }'
