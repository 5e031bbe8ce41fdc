#!/usr/bin/env bash
# The benchmark's tools build and work: a generated program has exactly the lines asked for, the
# same seed gives the same bytes and another seed other bytes, vortel compiles it without an
# error, the bare translator writes its three lines per line, and the timer reports a run.
# Nothing here is timed against anything.
# usage: smoke.sh GEN VORTEL BARE TIMER WORKDIR
set -euo pipefail
gen=$1 vortel=$2 bare=$3 timer=$4 dir=$5
lines=3000
fail() { echo "bench smoke: $*" >&2; exit 1; }

rm -rf "$dir" && mkdir -p "$dir" && cd "$dir"
"$gen" "$lines" 7 > prog.bas
[ "$(wc -l < prog.bas)" -eq "$lines" ] || fail "the generator wrote $(wc -l < prog.bas) lines, not $lines"
"$gen" "$lines" 7 > again.bas
cmp -s prog.bas again.bas || fail "the same seed gave other bytes"
"$gen" "$lines" 8 > other.bas
! cmp -s prog.bas other.bas || fail "another seed gave the same bytes"
if "$gen" 10 > /dev/null 2>&1; then fail "the generator accepted a size below its fixed part"; fi

for p in prog other; do
  rc=0
  "$vortel" "$p.bas" /q > /dev/null || rc=$?
  [ "$rc" -eq 0 ] || fail "vortel exited with $rc on $p.bas: $(head -5 "$p.ERR" 2>/dev/null)"
  [ ! -s "$p.ERR" ] || fail "$p.ERR is not empty: $(head -5 "$p.ERR")"
  grep -q '^Lbl0: ' "$p.SRC" || fail "$p.SRC lacks the first label"
done

"$bare" prog.bas prog.bare
[ "$(wc -l < prog.bare)" -eq $((3 * lines)) ] || fail "the bare translator wrote $(wc -l < prog.bare) lines"

read -r cpu wall rss < <("$timer" -n 2 "$vortel" prog.bas /q)
awk -v c="$cpu" -v w="$wall" -v r="$rss" 'BEGIN { exit !(c > 0 && w > 0 && r > 0) }' ||
  fail "the timer reported '$cpu $wall $rss'"
rc=0
"$timer" false > /dev/null 2>&1 || rc=$?
[ "$rc" -ne 0 ] || fail "the timer reported success for a failing command"
echo "bench smoke: ok"
