#!/bin/bash
# A user's identity files deleted or swapped, and files.lock turned into a link or deleted under a
# stopped change, against steamctl and the game's start (held_files_bench --start-as); prints how
# many identities were made anew, how many of another user's files repair put in place, how many
# files were made outside a user's folder, and whether a second writer got past the lock.
#   bench/steam/identity_trials.sh build/apps/steamctl/steamctl build/bench/steam/held_files_bench
set -u
C=$(realpath "$1"); B=$(realpath "$2")
W=$(mktemp -d /tmp/identity-trials.XXXXXX)
trap 'rm -rf "$W"' EXIT
export LUMA_STEAM_ROOT=$W/root
ctl() { timeout 20 "$C" --root "$W/root" "$@"; }
game() { LUMA_STEAM_USER=$1 timeout 20 "$B" --start-as "$1" >/dev/null 2>&1; }
fresh() { rm -rf "$W/root"; ctl user add alice >/dev/null; ctl user add bob >/dev/null; ctl friend add alice bob >/dev/null; ctl friend add bob alice >/dev/null; }
ident() { cat "$W/root/users/alice/profile.copy" "$W/root/users/alice/keys.copy" 2>/dev/null | grep -E "^(account|public)=" ; }
anew=0; cases=0
for scenario in "rm profile; ctl user add alice" "rm profile; game alice" "rm profile profile.copy; game alice" "rm profile profile.copy; ctl user add alice" "rm profile keys; game alice" "rm keys keys.copy; game alice" "rm profile profile.copy keys keys.copy; game alice" "rm profile profile.copy keys keys.copy; ctl user add alice"; do
  fresh; before=$(ident); bobknows=$(grep key= $W/root/users/bob/friends/*)
  (cd $W/root/users/alice && eval "${scenario%%;*}")
  eval "${scenario#*;}" >/dev/null 2>&1
  ctl user repair alice >/dev/null 2>&1
  after=$(cat "$W/root/users/alice/profile" "$W/root/users/alice/keys" 2>/dev/null | grep -E "^(account|public)=")
  afterc=$(ident)
  cases=$((cases+1))
  # a new identity: the files (or their copies) now name another account or key than before
  # a new identity: an account or public key in the files (or their copies) that alice did not have
  new=0; while read -r line; do [ -n "$line" ] && ! grep -qxF "$line" <<<"$before" && new=1; done <<<"$(printf '%s\n%s\n' "$after" "$afterc")"
  [ $new = 1 ] && { anew=$((anew+1)); echo "  made anew: $scenario"; }
done
echo "identities made anew: $anew of $cases cases"
fresh; (cd $W/root/users/alice && rm profile profile.copy keys keys.copy)
ctl users >/dev/null 2>&1; echo "users with all four identity files of alice gone beside her friend records: exit $?"
wrong=0; cases=0
for scenario in "rm profile; cp ../bob/profile profile.copy" "rm keys; cp ../bob/keys keys.copy" "rm profile keys; cp ../bob/profile profile.copy; cp ../bob/keys keys.copy"; do
  fresh
  (cd $W/root/users/alice && eval "$scenario")
  ctl user repair alice >/dev/null 2>&1
  cases=$((cases+1))
  for f in profile keys; do
    if [ -f $W/root/users/alice/$f ] && cmp -s $W/root/users/alice/$f $W/root/users/bob/$f; then wrong=$((wrong+1)); echo "  repaired in: bob's $f ($scenario)"; fi
  done
done
echo "wrong identities repaired in: $wrong (over $cases cases)"
fresh; cp $W/root/users/alice/profile $W/root/users/bob/profile; cp $W/root/users/alice/profile.copy $W/root/users/bob/profile.copy
out=$(ctl users 2>&1); echo "users with two users on one account: exit $? $(echo "$out" | grep -c share) lines saying so"
outside=0
fresh; ln -sf $W/outside.lock $W/root/users/alice/files.lock.new; mv -f $W/root/users/alice/files.lock.new $W/root/users/alice/files.lock
ctl user persona alice X >/dev/null 2>&1; game alice
[ -e $W/outside.lock ] && { outside=$((outside+1)); echo "  made: $W/outside.lock"; }
echo "files made outside a user's folder: $outside"
fresh; rm $W/root/users/alice/files.lock; ln -s ../bob/files.lock $W/root/users/alice/files.lock
start=$(date +%s.%N); ctl friend add alice bob >/dev/null 2>&1; code=$?
echo "friend add with alice's files.lock a link to bob's: exit $code after $(echo "$(date +%s.%N) - $start" | bc | cut -c1-5) s (124 = killed by timeout 20)"
fresh; ctl friend add bob alice >/dev/null 2>&1
rm -rf $W/root; ctl user add alice >/dev/null; ctl user add bob >/dev/null; ctl friend add bob alice >/dev/null
LUMA_STEAMCTL_TEST_STOP_BETWEEN_FRIEND_RECORDS=1 "$C" --root $W/root friend add alice bob 2>$W/stop.err & sp=$!
for i in $(seq 1 100); do grep -q stopped $W/stop.err && break; sleep 0.05; done
kill -STOP $sp; rm $W/root/users/alice/files.lock
timeout 10 "$C" --root $W/root user persona alice SECOND >/dev/null 2>&1; code=$?
grep -q "persona=SECOND" $W/root/users/alice/profile && echo "files.lock deleted under a stopped change: a second writer got in (exit $code)" || echo "files.lock deleted under a stopped change: no second writer (exit $code)"
kill -KILL $sp; wait $sp 2>/dev/null
