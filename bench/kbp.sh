#!/usr/bin/env bash
# The native benchmark of kbp over the corpus of bench/run.sh (generated natively, the same
# files): in one run, kbp a against `zip -9 -r`, against `pigz -9 -p 2` over a tar of the same
# tree and against the two one-core baselines over that tar (plain zlib -9: `pigz -9 -p 1`,
# which deflates through zlib; plain libdeflate 9: `libdeflate-gzip -9`, one call), kbp x
# against unzip of that zip, kbp t's speed, and the peak resident memory of each beside the
# largest file. Figures are printed, never asserted.
#
#   bench/kbp.sh [scale]    scale 1 (default) is about 330 MB; 0.1 is quick
. "$(dirname "$0")/../tools/common.sh"
scale=${1:-1}
kbp_build_native_release >/dev/null
cmake --build "$KBP_BUILD/native-release" -j "$JOBS" --target kbp_corpus >/dev/null
kbp="$ROOT/dist/linux/kbp"

work="$KBP_BUILD/bench-kbp"
name="kbp-bench-corpus-$scale"
corpus="$work/$name"
mkdir -p "$work"
if [ ! -f "$corpus/done.flag" ]; then
  echo "generating the corpus in $corpus (scale $scale)"
  "$KBP_BUILD/native-release/bench/native/kbp_corpus" "$corpus" "$scale"
fi
rm -rf "$work/run" && mkdir -p "$work/run"
run="$work/run"

# measure LABEL COMMAND...: runs the command with GNU time; sets SECONDS_<LABEL> (wall clock),
# CPU_<LABEL> (user and system seconds of all its threads and processes: on a shared machine the
# work done, where the wall clock also shows the neighbours) and RSS_<LABEL> (peak, KB).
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
cd "$work"
measure kbp_a "$kbp" a -q "$run/c.kbp" "$name"
measure zip zip -9 -r -q "$run/c.zip" "$name"
measure pigz sh -c "tar cf - '$name' | pigz -9 -p 2 > '$run/c.tar.gz'"
measure zlib1 sh -c "tar cf - '$name' | pigz -9 -p 1 > '$run/z.tar.gz'"
measure libdeflate1 sh -c "tar cf - '$name' | libdeflate-gzip -9 -c > '$run/l.tar.gz'"
measure kbp_x "$kbp" x -q "$run/c.kbp" -C "$run/kbp-out"
measure unzip unzip -q "$run/c.zip" -d "$run/unzip-out"
measure kbp_t "$kbp" t -q "$run/c.kbp"
cd - >/dev/null

same=$(diff -r -q "$corpus" "$run/kbp-out/$name" >/dev/null && echo "identical to the corpus" || echo "DIFFERS from the corpus")
bytes=$(du -sb --apparent-size "$corpus" | cut -f1)
largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -1)
files=$(find "$corpus" -type f | wc -l)
size() { stat -c %s "$1"; }

awk -v bytes="$bytes" -v files="$files" -v largest="$largest" -v workers="$(nproc)" \
    -v ka="$SECONDS_kbp_a" -v zp="$SECONDS_zip" -v pz="$SECONDS_pigz" -v kx="$SECONDS_kbp_x" \
    -v z1="$SECONDS_zlib1" -v l1="$SECONDS_libdeflate1" -v cz1="$CPU_zlib1" -v cl1="$CPU_libdeflate1" \
    -v rz1="$RSS_zlib1" -v rl1="$RSS_libdeflate1" \
    -v sz1="$(size "$run/z.tar.gz")" -v sl1="$(size "$run/l.tar.gz")" \
    -v uz="$SECONDS_unzip" -v kt="$SECONDS_kbp_t" \
    -v rka="$RSS_kbp_a" -v rzp="$RSS_zip" -v rpz="$RSS_pigz" -v rkx="$RSS_kbp_x" \
    -v ruz="$RSS_unzip" -v rkt="$RSS_kbp_t" \
    -v skbp="$(size "$run/c.kbp")" -v szip="$(size "$run/c.zip")" -v spigz="$(size "$run/c.tar.gz")" \
    -v cka="$CPU_kbp_a" -v czp="$CPU_zip" -v cpz="$CPU_pigz" -v ckx="$CPU_kbp_x" \
    -v cuz="$CPU_unzip" -v ckt="$CPU_kbp_t" -v load="$(cut -d' ' -f1 /proc/loadavg)" \
    -v same="$same" 'BEGIN {
  mb = 1048576
  printf "corpus          %d files, %.1f MB, largest file %.1f MB; %d processors, load %s at the end\n", files, bytes / mb, largest / mb, workers, load
  printf "\n%-22s %9s %9s %10s %12s %12s\n", "", "time (s)", "CPU (s)", "MB/s", "peak RSS MB", "output MB"
  printf "%-22s %9.2f %9.2f %10.1f %12.1f %12.1f\n", "kbp a", ka, cka, bytes / mb / ka, rka / 1024, skbp / mb
  printf "%-22s %9.2f %9.2f %10.1f %12.1f %12.1f\n", "zip -9 -r", zp, czp, bytes / mb / zp, rzp / 1024, szip / mb
  printf "%-22s %9.2f %9.2f %10.1f %12.1f %12.1f\n", "tar | pigz -9 -p 2", pz, cpz, bytes / mb / pz, rpz / 1024, spigz / mb
  printf "%-22s %9.2f %9.2f %10.1f %12.1f %12.1f\n", "tar | zlib -9, 1 core", z1, cz1, bytes / mb / z1, rz1 / 1024, sz1 / mb
  printf "%-22s %9.2f %9.2f %10.1f %12.1f %12.1f\n", "tar | libdeflate 9, 1", l1, cl1, bytes / mb / l1, rl1 / 1024, sl1 / mb
  printf "%-22s %9.2f %9.2f %10.1f %12.1f\n", "kbp x", kx, ckx, bytes / mb / kx, rkx / 1024
  printf "%-22s %9.2f %9.2f %10.1f %12.1f\n", "unzip", uz, cuz, bytes / mb / uz, ruz / 1024
  printf "%-22s %9.2f %9.2f %10.1f %12.1f\n", "kbp t", kt, ckt, bytes / mb / kt, rkt / 1024
  printf "\nkbp a / zip time        %.2f\n", ka / zp
  printf "kbp a / pigz time       %.2f   (goal: at most 0.40)\n", ka / pz
  printf "kbp a / zlib -9 1 core  %.2f of its time; / libdeflate 9 1 core %.2f\n", ka / z1, ka / l1
  printf "kbp a size / zlib -9    %.4f; / libdeflate 9 %.4f\n", skbp / sz1, skbp / sl1
  printf "kbp x speed / unzip     %.2f   (goal: at least 4)\n", uz / kx
  printf "peak RSS, largest file  a %.1f MB, x %.1f MB, t %.1f MB beside %.1f MB   (goal: at most 64 MB)\n", rka / 1024, rkx / 1024, rkt / 1024, largest / mb
  printf "extracted tree          %s\n", same
}'
rm -rf "$run"
