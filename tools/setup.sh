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
  libdeflate-dev libcli11-dev pigz time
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
