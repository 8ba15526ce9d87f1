#!/usr/bin/env bash
# Runs the benchmark of the runs under Wine: builds it, generates the corpus once
# (deterministic), zips the same tree natively with `zip -9 -r` for the size comparison, times
# `unzip` of that zip, and runs the benchmark, which prints its figures.
#
#   bench/run.sh [scale] [MB]  scale 1 (default) is a corpus of about 330 MB; 0.1 is quick;
#                              then one file of MB (400) of mixed data through the run against
#                              plain one-core zlib -9 and plain one-core libdeflate 9 (times,
#                              their ratios, the size cost)
#   bench/run.sh --large [GB]  one file of GB gigabytes (5 by default) of mixed data compressed
#                              and extracted again: times and peak memory, then the same
#                              one-file figures (not part of ./test; needs about three times
#                              that much free disk)
#   bench/run.sh --pieces [MB] [ROUNDS]
#                              one file of MB MiB (400 by default) of mixed data in memory,
#                              deflated by the core's piece deflater on 1 and 2 workers against
#                              plain one-core zlib -9 (natively, the core built without the
#                              sanitizers); ROUNDS (1) turns of the three, the fastest counting
. "$(dirname "$0")/../tools/common.sh"
if [ "${1:-}" = --pieces ]; then
  dir="$KBP_BUILD/native-release"
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKBP_SANITIZE=OFF >/dev/null
  cmake --build "$dir" -j "$JOBS" --target piece_bench >/dev/null
  exec "$dir/bench/piece_bench" --mb "${2:-400}" --workers 2 --rounds "${3:-1}"
fi
if [ "${1:-}" = --large ]; then
  dir=$(kbp_test_build_dir)
  if [ "$KBP_TEST_ARCH" = i686 ]; then kbp_build_windows i686 "$dir" ON; else kbp_build_for_tests; fi >/dev/null
  kbp_wine_session_start
  trap kbp_wine_session_stop EXIT
  "$KBP_WINE" "$dir/bench/pipeline_bench.exe" --large "${2:-5}"
  exit
fi
scale=${1:-1}
dir=$(kbp_test_build_dir)
if [ "$KBP_TEST_ARCH" = i686 ]; then kbp_build_windows i686 "$dir" ON; else kbp_build_for_tests; fi >/dev/null
kbp_wine_session_start
trap kbp_wine_session_stop EXIT

name="kbp-bench-corpus-$scale"
corpus_unix="$WINEPREFIX/drive_c/$name"
bench="$dir/bench/pipeline_bench.exe"
if [ ! -f "$corpus_unix/done.flag" ]; then
  "$KBP_WINE" "$bench" --generate-only --corpus "C:\\$name" --scale "$scale"
fi
zipfile=$(mktemp -u /tmp/kbp-bench-XXXXXX.zip)
unzipdir=$(mktemp -d /tmp/kbp-bench-unzip-XXXXXX)
(cd "$WINEPREFIX/drive_c" && zip -9 -r -q "$zipfile" "$name")
zip_size=$(stat -c %s "$zipfile")
start=$(date +%s%N)
unzip -q -o "$zipfile" -d "$unzipdir"
unzip_seconds=$(awk -v a="$start" -v b="$(date +%s%N)" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
rm -rf "$zipfile" "$unzipdir"
"$KBP_WINE" "$bench" --corpus "C:\\$name" --scale "$scale" --zip-size "$zip_size" \
  --unzip-seconds "$unzip_seconds" --one-file "${2:-400}"
