#!/usr/bin/env bash
# `kbp a` of one large file of mixed data on one worker and on two, in the same run: the
# pieces of a large file are shared by every worker, so two workers should take at most 0.55 of
# one worker's time by the clock. Figures are printed, never asserted; the two archives must be
# the same bytes.
#
#   bench/kbp-one-file.sh [MB]   the file's size in MiB (400 by default)
. "$(dirname "$0")/../tools/common.sh"
mb=${1:-400}
kbp_build_native_release >/dev/null
cmake --build "$KBP_BUILD/native-release" -j "$JOBS" --target kbp_corpus >/dev/null
kbp="$ROOT/dist/linux/kbp"

work="$KBP_BUILD/bench-kbp"
file="$work/one-$mb.bin"
mkdir -p "$work"
if [ ! -f "$file" ]; then
  echo "generating $file"
  "$KBP_BUILD/native-release/bench/native/kbp_corpus" --one "$file" "$mb"
fi
run="$work/one-run"
rm -rf "$run" && mkdir -p "$run"

# measure LABEL COMMAND...: wall clock and CPU (user + system) seconds of the command.
measure() {
  local label=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$run/time.txt" "$@" || { echo "$label failed"; exit 1; }
  read -r secs user sys rss < "$run/time.txt"
  printf -v "SECONDS_$label" '%s' "$secs"
  printf -v "CPU_$label" '%s' "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')"
  printf -v "RSS_$label" '%s' "$rss"
}

sync
measure j1 "$kbp" a -q -j 1 "$run/one-j1.kbp" "$file"
measure j2 "$kbp" a -q -j 2 "$run/one-j2.kbp" "$file"
same=$(cmp -s "$run/one-j1.kbp" "$run/one-j2.kbp" && echo "the same bytes" || echo "DIFFERENT")

awk -v mb="$mb" -v t1="$SECONDS_j1" -v t2="$SECONDS_j2" -v c1="$CPU_j1" -v c2="$CPU_j2" \
    -v r1="$RSS_j1" -v r2="$RSS_j2" -v out="$(stat -c %s "$run/one-j1.kbp")" -v same="$same" \
    -v procs="$(nproc)" -v load="$(cut -d' ' -f1 /proc/loadavg)" 'BEGIN {
  printf "one file of %d MiB of mixed data; %d processors, load %s at the end\n", mb, procs, load
  printf "\n%-16s %9s %9s %12s\n", "", "time (s)", "CPU (s)", "peak RSS MB"
  printf "%-16s %9.2f %9.2f %12.1f\n", "kbp a -j 1", t1, c1, r1 / 1024
  printf "%-16s %9.2f %9.2f %12.1f\n", "kbp a -j 2", t2, c2, r2 / 1024
  printf "\n-j 2 / -j 1 time   %.2f   (goal: at most 0.55)\n", t2 / t1
  printf "archive            %.1f MB, -j 1 and -j 2 %s\n", out / 1048576, same
}'
rm -rf "$run"
