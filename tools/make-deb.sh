#!/usr/bin/env bash
# Writes the Debian package of kbp: /usr/bin/kbp (stripped), the stub kbp sfx puts in front of
# archives in /usr/share/kbp, the manual page and the bash completion. The dependencies are
# the packages of the libraries the program links, as dpkg-shlibdeps finds them. The copyright
# file gives the project's licence (LICENSE) and those of the libraries in the program.
#
#   make-deb.sh PROGRAM STUB MANUAL.gz COMPLETION VERSION OUTPUT_FOLDER LICENSE
#
# Prints the path of the package written: OUTPUT_FOLDER/kbp_VERSION_ARCH.deb.
set -euo pipefail
[ $# -eq 7 ] || { echo "usage: $0 PROGRAM STUB MANUAL.gz COMPLETION VERSION OUTPUT_FOLDER LICENSE" >&2; exit 2; }
program=$1 stub=$2 manual=$3 completion=$4 version=$5 out=$6 license=$7
for f in "$program" "$stub" "$manual" "$completion" "$license"; do
  [ -f "$f" ] || { echo "make-deb: $f: no such file" >&2; exit 2; }
done
arch=$(dpkg --print-architecture)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
umask 022
install -d "$root/DEBIAN" "$root/usr/bin" "$root/usr/share/kbp" "$root/usr/share/man/man1" \
  "$root/usr/share/bash-completion/completions" "$root/usr/share/doc/kbp"
install -m 755 "$program" "$root/usr/bin/kbp"
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$root/usr/bin/kbp"
install -m 644 "$stub" "$root/usr/share/kbp/start.dat"
install -m 644 "$manual" "$root/usr/share/man/man1/kbp.1.gz"
install -m 644 "$completion" "$root/usr/share/bash-completion/completions/kbp"

stamp=${SOURCE_DATE_EPOCH:-$(stat -c %Y "$program")}
# The project's licence as the copyright format writes a licence text: each line indented by
# one space, an empty line as " .". Its own copyright line is the one LICENSE names.
indented() { sed -e 's/^$/./' -e 's/^/ /' "$1"; }
holder=$(sed -n 's/^Copyright (c) //p' "$license" | head -n 1)
[ -n "$holder" ] || { echo "make-deb: $license: no copyright line" >&2; exit 2; }
{
  cat <<HEADER
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kbp
Comment: /usr/bin/kbp links libdeflate (Expat), zlib (Zlib) and the C++ runtime of GCC
 (GPL-3+ with the GCC Runtime Library Exception) from their own packages, whose copyright
 files give their licences. CLI11, which parses the command line, is compiled into the
 program under the BSD-3-clause licence below.

Files: *
Copyright: $holder
License: Expat

Files: usr/bin/kbp
Copyright: $holder
 2017-2020 University of Cincinnati, developed by Henry Schreiner under NSF AWARD 1414736 (CLI11)
License: Expat and BSD-3-clause

License: Expat
HEADER
  indented "$license" | sed -n '/Permission is hereby granted/,$p'
  cat <<'CLI11'

License: BSD-3-clause
 Redistribution and use in source and binary forms, with or without
 modification, are permitted provided that the following conditions
 are met:
 1. Redistributions of source code must retain the above copyright
    notice, this list of conditions and the following disclaimer.
 2. Redistributions in binary form must reproduce the above copyright
    notice, this list of conditions and the following disclaimer in the
    documentation and/or other materials provided with the distribution.
 3. Neither the name of the University nor the names of its contributors
    may be used to endorse or promote products derived from this software
    without specific prior written permission.
 .
 THIS SOFTWARE IS PROVIDED BY THE REGENTS AND CONTRIBUTORS ``AS IS'' AND
 ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE
 IMPLIED WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE
 ARE DISCLAIMED.  IN NO EVENT SHALL THE REGENTS OR CONTRIBUTORS BE LIABLE
 FOR ANY DIRECT, INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL
 DAMAGES (INCLUDING, BUT NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS
 OR SERVICES; LOSS OF USE, DATA, OR PROFITS; OR BUSINESS INTERRUPTION)
 HOWEVER CAUSED AND ON ANY THEORY OF LIABILITY, WHETHER IN CONTRACT, STRICT
 LIABILITY, OR TORT (INCLUDING NEGLIGENCE OR OTHERWISE) ARISING IN ANY WAY
 OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED OF THE POSSIBILITY OF
 SUCH DAMAGE.
CLI11
} > "$root/usr/share/doc/kbp/copyright"
chmod 644 "$root/usr/share/doc/kbp/copyright"
# A native package's changelog, as dpkg-parsechangelog reads it.
{
  echo "kbp ($version) unstable; urgency=medium"
  echo
  echo "  * Packaged by the project's build (tools/make-deb.sh)."
  echo
  echo " -- kbp developers <kbp@example.org>  $(date -u -R -d @"$stamp")"
} | gzip -9n > "$root/usr/share/doc/kbp/changelog.gz"
chmod 644 "$root/usr/share/doc/kbp/changelog.gz"

# dpkg-shlibdeps wants a source package around the program it reads.
mkdir -p "$work/src/debian"
printf 'Source: kbp\n\nPackage: kbp\nArchitecture: any\n' > "$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O "$root/usr/bin/kbp" 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make-deb: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

size=$(du -k -s --exclude=DEBIAN "$root" | cut -f1)
cat > "$root/DEBIAN/control" <<CONTROL
Package: kbp
Version: $version
Architecture: $arch
Maintainer: kbp developers <kbp@example.org>
Installed-Size: $size
Depends: $depends
Section: utils
Priority: optional
Description: .kbp archives on the command line
 kbp lists, tests, extracts and creates .kbp archives, the archives of a
 file archiver for Windows with a Korean user interface, and builds
 self-extractors for Windows from them. Paths are shown in UTF-8 and
 stored in code page 949; extraction refuses paths that leave the target.
CONTROL
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

mkdir -p "$out"
deb=$out/kbp_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
