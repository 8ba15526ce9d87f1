#!/usr/bin/env bash
# Runs the pipeline benchmark under Wine: builds it, generates the corpus once (deterministic),
# zips the same tree natively with `zip -9 -r` for the size comparison, times `unzip` of that zip,
# and runs the benchmark, which prints its figures.
#
#   bench/run.sh [scale]     scale 1 (default) is a corpus of about 330 MB; 0.1 is quick
. "$(dirname "$0")/../tools/common.sh"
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
  --unzip-seconds "$unzip_seconds"
