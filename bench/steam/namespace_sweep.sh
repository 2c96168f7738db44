#!/bin/bash
# A steamctl in a pid namespace of its own (a sandboxed tool) writes a user's profile WRITES times
# while steamctl runs on the host write the same folder, sweeping it as every write does. Prints
# how many of the namespace's writes failed because their temporary file was swept. Needs
# `unshare --pid --fork --mount-proc` (root, or user namespaces allowed).
#   bench/steam/namespace_sweep.sh build/apps/steamctl/steamctl [WRITES]
set -u
steamctl=$(realpath "$1")
writes=${2:-300}
work=$(mktemp -d /tmp/namespace-sweep.XXXXXX)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
"$steamctl" --root "$work/root" user add alice >/dev/null || exit 1
if ! unshare --pid --fork --mount-proc true 2>/dev/null; then
  echo "cannot make a pid namespace here: nothing measured"
  exit 2
fi

(
  i=0
  while [ ! -e "$work/done" ]; do
    "$steamctl" --root "$work/root" user listen alice "127.0.0.1:$((20000 + i % 1000))" >/dev/null 2>&1
    i=$((i + 1))
  done
) &
host=$!

unshare --pid --fork --mount-proc bash -c '
  failed=0
  for ((i = 0; i < '"$writes"'; i++)); do
    "'"$steamctl"'" --root "'"$work/root"'" user persona alice "P$i" >/dev/null 2>"'"$work/err"'" || failed=$((failed + 1))
  done
  echo "$failed" >"'"$work/failed"'"'
touch "$work/done"
wait $host
echo "writes in a pid namespace beside host writers: $(cat "$work/failed") of $writes failed"
