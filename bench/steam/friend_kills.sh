#!/bin/bash
# Friendship changes killed at random moments, ROUNDS times for each of friend add and friend
# remove: how many left half a friendship (one record of the two), and how many were still half
# after the same command was run again. What it leaves out: kills of the game (it makes no
# friendships) and disks that fail (the tests cover them).
#   bench/steam/friend_kills.sh build/apps/steamctl/steamctl [ROUNDS]
set -u
steamctl=$(realpath "$1")
rounds=${2:-300}
work=$(mktemp -d /tmp/friend-kills.XXXXXX)
trap 'rm -rf "$work"' EXIT
ctl() { "$steamctl" --root "$work/root" "$@"; }
records() { ls "$work/root/users/alice/friends" "$work/root/users/bob/friends" 2>/dev/null | grep -c '^[0-9]'; }
ctl user add alice >/dev/null
ctl user add bob >/dev/null

for change in add remove; do
  killedHalf=0
  stillHalf=0
  for ((i = 0; i < rounds; i++)); do
    rm -rf "$work/root/users/"{alice,bob}/{friends,requests}
    ctl friend add alice bob >/dev/null
    if [ $change = add ]; then command="friend add bob alice"; else ctl friend add bob alice >/dev/null; command="friend remove bob alice"; fi
    # shellcheck disable=SC2086
    "$steamctl" --root "$work/root" $command >/dev/null 2>&1 &
    pid=$!
    sleep "0.00$((RANDOM % 6))$((RANDOM % 10))"
    kill -9 $pid 2>/dev/null
    wait $pid 2>/dev/null
    [ "$(records)" = 1 ] || continue
    killedHalf=$((killedHalf + 1))
    # shellcheck disable=SC2086
    ctl $command >/dev/null 2>&1
    [ "$(records)" = 1 ] && stillHalf=$((stillHalf + 1))
  done
  echo "friend $change killed at random $rounds times: $killedHalf left half a friendship, $stillHalf still half after running it again"
done
