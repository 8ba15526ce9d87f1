#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine. Idempotent: installs only
# what is missing. Run as root (or through sudo).
set -euo pipefail

need_pkgs=(
  cmake ninja-build make pkg-config git
  g++ zlib1g-dev clang libclang-rt-14-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  libz-mingw-w64-dev
  googletest
  wine wine32:i386 wine64
  xvfb xauth x11-utils imagemagick fonts-nanum locales
  zip unzip
  libdeflate-dev libdeflate-tools libcli11-dev pigz time
  dpkg-dev lintian man-db
)

sudo_() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  sudo_ dpkg --add-architecture i386
  sudo_ apt-get update -qq
fi

missing=()
for p in "${need_pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_ apt-get update -qq || true
  sudo_ env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests run with the Korean locale, so that Wine's ANSI code page is 949.
if ! locale -a 2>/dev/null | grep -qi '^ko_KR\.utf8$'; then
  sudo_ sed -i 's/^# *\(ko_KR.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ko_KR.UTF-8 UTF-8' /etc/locale.gen || echo 'ko_KR.UTF-8 UTF-8' | sudo_ tee -a /etc/locale.gen >/dev/null
  sudo_ locale-gen >/dev/null
fi

# libdeflate for the Windows programs: Debian's source package of this release, built by the
# project's CMake with the cross compilers (cmake/Dependencies.cmake). The deb-src entry is made
# from the machine's own entry for the release's main archive; apt checks the sizes and
# checksums of what it fetches against the release's signed index.
libdeflate_dir="${KBP_BUILD:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/out}/deps/libdeflate"
src_list=/etc/apt/sources.list.d/kbp-deb-src.sources
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")

# The URI of the first deb entry (one-line or deb822) that carries the release's main component.
release_archive_uri() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    awk -v rel="$codename" '$1 == "deb" {
        i = 2; if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == rel) for (j = i + 2; j <= NF; j++) if ($j == "main") { print $i; exit }
      }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$src_list" ] || continue
    awk -v rel="$codename" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && (" " suites " ") ~ (" " rel " ") &&
            (" " comps " ") ~ / main /) { split(uris, u, " "); print u[1]; found = 1 }
        types = suites = comps = uris = ""
      }
      /^[ \t]*$/ { flush(); if (found) exit; next }
      /^Types:/ { sub(/^Types:[ \t]*/, ""); types = $0 }
      /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
      /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
      /^Components:/ { sub(/^Components:[ \t]*/, ""); comps = $0 }
      END { if (!found) flush() }' "$f"
  done
}

if [ ! -f "$libdeflate_dir/.fetched" ]; then
  if [ ! -f "$src_list" ]; then
    uri=$(release_archive_uri | head -n 1)
    [ -n "$uri" ] || { echo "setup: no deb entry for $codename main in the apt sources" >&2; exit 1; }
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
      "$uri" "$codename" /usr/share/keyrings/debian-archive-keyring.gpg | sudo_ tee "$src_list" >/dev/null
    sudo_ apt-get update -qq
  fi
  rm -rf "$libdeflate_dir"
  mkdir -p "$libdeflate_dir"
  (cd "$libdeflate_dir" && apt-get source --download-only -qq libdeflate)
  (cd "$libdeflate_dir" && dpkg-source --no-check -x ./*.dsc source >/dev/null)
  touch "$libdeflate_dir/.fetched"
fi
