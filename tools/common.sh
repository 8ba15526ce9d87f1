# Sourced by ./build, ./test and ./run: set-up and the three builds.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
: "${KBP_BUILD:=$ROOT/out}"
export KBP_BUILD
JOBS=$(nproc)

kbp_setup() { "$ROOT/tools/setup.sh"; }

# kbp_build_windows ARCH DIR RUN_TESTS [TARGET...]: the cross build for one architecture; all of
# it, or only the targets given.
kbp_build_windows() {
  local arch=$1 dir=$2 run_tests=$3
  shift 3
  cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw.cmake" -DKBP_ARCH="$arch" \
    -DKBP_RUN_WINDOWS_TESTS="$run_tests" >/dev/null
  cmake --build "$dir" -j "$JOBS" ${1:+--target "$@"}
}

# The shipped 32-bit programs, copied into dist/.
kbp_build_shipped() {
  kbp_build_windows i686 "$KBP_BUILD/win32" "$( [ "$KBP_TEST_ARCH" = i686 ] && echo ON || echo OFF )"
  mkdir -p "$ROOT/dist"
  find "$KBP_BUILD/win32/dist" -maxdepth 1 -type f -exec cp {} "$ROOT/dist/" \;
}

# The build whose programs the tests run under Wine.
kbp_test_build_dir() {
  if [ "$KBP_TEST_ARCH" = i686 ]; then echo "$KBP_BUILD/win32"; else echo "$KBP_BUILD/win64"; fi
}
kbp_build_for_tests() {
  [ "$KBP_TEST_ARCH" = i686 ] || kbp_build_windows x86_64 "$KBP_BUILD/win64" ON
}
# Only the two programs of that build (its dist/: archiver.exe and start.dat), for ./run.
kbp_build_programs_for_run() {
  kbp_build_windows "$KBP_TEST_ARCH" "$(kbp_test_build_dir)" ON archiver start
}

# The portable core and kbp natively, with clang, ASan, UBSan and libFuzzer. The large-file test
# of kbp runs the optimised program of kbp_build_native_release; its tests with the Windows
# programs run those of the test build under Wine.
kbp_build_native() {
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$KBP_BUILD/native" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKBP_RELEASE_PROGRAM="$KBP_BUILD/native-release/kbp/kbp" \
    -DKBP_WINDOWS_TEST_BUILD="$(kbp_test_build_dir)" >/dev/null
  cmake --build "$KBP_BUILD/native" -j "$JOBS"
}

# The shipped kbp for Linux: optimised, without sanitizers, copied to dist/linux/kbp.
kbp_build_native_release() {
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$KBP_BUILD/native-release" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release -DKBP_SANITIZE=OFF >/dev/null
  cmake --build "$KBP_BUILD/native-release" -j "$JOBS" --target kbp
  mkdir -p "$ROOT/dist/linux"
  cp "$KBP_BUILD/native-release/kbp/kbp" "$ROOT/dist/linux/kbp"
}

# The Debian package of that kbp, with the shipped stub (kbp_build_shipped first):
# dist/linux/kbp_VERSION_amd64.deb.
kbp_build_package() {
  rm -f "$ROOT"/dist/linux/kbp_*.deb
  cmake -S "$ROOT" -B "$KBP_BUILD/native-release" -DKBP_PACKAGE_STUB="$ROOT/dist/start.dat" \
    -DKBP_PACKAGE_DIR="$ROOT/dist/linux" >/dev/null
  cmake --build "$KBP_BUILD/native-release" -j "$JOBS" --target kbp_deb
}

. "$ROOT/tools/wine-env.sh"
