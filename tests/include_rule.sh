#!/usr/bin/env bash
# Includes point down: nothing in src/core includes a subsystem room, and the rooms (assign,
# flow, program, statements) do not include each other. Prints each offending line.
set -u
src=${1:?usage: include_rule.sh SRC_DIR}
rooms=(assign flow program statements)
bad=0
check() {  # check DIR PATTERN
  local hits
  hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($2)/" "$src/$1" 2>/dev/null)
  if [ -n "$hits" ]; then echo "$hits"; bad=1; fi
}
check core "$(IFS='|'; echo "${rooms[*]}")"
for room in "${rooms[@]}"; do
  others=()
  for r in "${rooms[@]}"; do [ "$r" != "$room" ] && others+=("$r"); done
  check "$room" "$(IFS='|'; echo "${others[*]}")"
done
exit $bad
