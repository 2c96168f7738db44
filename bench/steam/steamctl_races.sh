#!/bin/bash
# Two steamctl runs at once on one user's files, PAIRS times for each kind of change; prints how
# many pairs lost a change. What it leaves out: the game as the second writer (the tests cover it).
#   bench/steam/steamctl_races.sh build/apps/steamctl/steamctl [PAIRS]
set -u
[ -n "${RACES_TRACE:-}" ] && set -x
steamctl=$(realpath "$1")
pairs=${2:-1000}
app=${LUMA_STEAM_APP_ID:-731990}
work=$(mktemp -d /tmp/steamctl-races.XXXXXX)
trap 'rm -rf "$work"' EXIT
ctl() { "$steamctl" --root "$work/root" "$@"; }

# persona beside listen: both must land.
ctl user add alice >/dev/null
lost=0
for ((i = 0; i < pairs; i++)); do
  port=$((20000 + i))
  ctl user persona alice "P$i" >/dev/null 2>&1 &
  ctl user listen alice "127.0.0.1:$port" >/dev/null 2>&1 &
  wait
  grep -qx "persona=P$i" "$work/root/users/alice/profile" && grep -qx "listen=127.0.0.1:$port" "$work/root/users/alice/profile" ||
    lost=$((lost + 1))
done
echo "persona beside listen: $lost of $pairs pairs lost a change"

# two achievements reset: both must end locked.
lost=0
mkdir -p "$work/root/users/alice/stats"
for ((i = 0; i < pairs; i++)); do
  printf 'ONE=1\nTWO=1\n' >"$work/root/users/alice/stats/$app"
  ctl achievements reset alice ONE >/dev/null 2>&1 &
  ctl achievements reset alice TWO >/dev/null 2>&1 &
  wait
  ctl achievements alice 2>/dev/null | grep -q "^0 of 2 unlocked" || lost=$((lost + 1))
done
echo "two achievements reset: $lost of $pairs pairs left one unlocked"

# friend add A B beside friend add B A: they must end friends, both ways.
ctl user add bob >/dev/null
lost=0
for ((i = 0; i < pairs; i++)); do
  ctl friend add alice bob >/dev/null 2>&1 &
  ctl friend add bob alice >/dev/null 2>&1 &
  wait
  if ctl friend list alice 2>/dev/null | grep -q "user bob" && ctl friend list bob 2>/dev/null | grep -q "user alice"; then
    ctl friend remove alice bob >/dev/null 2>&1
  else
    lost=$((lost + 1))
    rm -rf "$work/root/users/alice/friends" "$work/root/users/bob/friends" \
      "$work/root/users/alice/requests" "$work/root/users/bob/requests"
  fi
done
echo "friend add A B beside B A: $lost of $pairs pairs not friends"

# user add of one name twice: one run makes it, the other is told it exists.
lost=0
for ((i = 0; i < pairs; i++)); do
  ctl user add "u$i" >"$work/one" 2>&1 &
  first=$!
  ctl user add "u$i" >"$work/two" 2>&1 &
  second=$!
  made=0
  wait $first && made=$((made + 1))
  wait $second && made=$((made + 1))
  account=$(sed -n 's/^account=//p' "$work/root/users/u$i/profile")
  if [ "$made" != 1 ] || ! cat "$work/one" "$work/two" | grep -q "account $account,"; then lost=$((lost + 1)); fi
done
echo "user add of one name twice: $lost of $pairs pairs made the user twice"
