# Sourced by the scripts: the Wine settings of this project (its own prefix under the build
# folder, Korean locale so that the ANSI code page is 949, no debug noise).
#
# The shipped programs are 32-bit. Where the kernel cannot run 32-bit Linux programs (so the
# 32-bit Wine loader cannot start), the tests run the same sources built for x86_64 under the
# 64-bit Wine loader instead; KBP_TEST_ARCH tells which.
_kbp_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
: "${KBP_BUILD:=$_kbp_root/out}"
if [ -z "${KBP_TEST_ARCH:-}" ]; then
  if /lib/ld-linux.so.2 --help >/dev/null 2>&1; then KBP_TEST_ARCH=i686; else KBP_TEST_ARCH=x86_64; fi
fi
export KBP_BUILD KBP_TEST_ARCH
if [ "$KBP_TEST_ARCH" = i686 ]; then
  export WINEARCH=win32 KBP_WINE=/usr/lib/wine/wine WINESERVER=/usr/lib/wine/wineserver32
else
  export WINEARCH=win64 KBP_WINE=/usr/lib/wine/wine64 WINESERVER=/usr/lib/wine/wineserver64
  export WINELOADER=/usr/lib/wine/wine64
fi
export WINEPREFIX="$KBP_BUILD/wineprefix-$KBP_TEST_ARCH"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=ko_KR.UTF-8

# Creates the prefix once (about 20 s).
kbp_wine_prefix() {
  if [ ! -f "$WINEPREFIX/.kbp-ready" ]; then
    mkdir -p "$WINEPREFIX"
    "$KBP_WINE" wineboot -i >/dev/null 2>&1 || true
    "$WINESERVER" -w
    touch "$WINEPREFIX/.kbp-ready"
  fi
  kbp_wine_fonts
}

# The Korean fonts the archiver asks for ("굴림", also known as Gulim) are not on Linux: Wine
# substitutes NanumGothic for them. Once per prefix.
kbp_wine_fonts() {
  [ -f "$WINEPREFIX/.kbp-fonts" ] && return 0
  local reg="$WINEPREFIX/kbp-fonts.reg"
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"굴림"="NanumGothic"' '"Gulim"="NanumGothic"' '"굴림체"="NanumGothicCoding"' \
    '"GulimChe"="NanumGothicCoding"' '' | iconv -f UTF-8 -t UTF-16LE |
    { printf '\xff\xfe'; cat; } >"$reg"
  if "$KBP_WINE" regedit /S "$(kbp_winepath "$reg")" >/dev/null 2>&1; then
    "$WINESERVER" -w
    touch "$WINEPREFIX/.kbp-fonts"
  fi
}

# The Windows path of a file of this machine (Wine's Z: drive is the root folder).
kbp_winepath() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }

# Starts an Xvfb of our own when there is no display, and one persistent wineserver.
# The display of our own is set up as a desktop with a taskbar would be: its work area leaves
# out the bottom 20 pixels (_NET_WORKAREA of the root window, which Wine takes as the monitor's
# work area), so that the tests see a work area smaller than the screen. -noreset keeps the
# setting when the client that made it disconnects.
kbp_wine_session_start() {
  if [ -z "${DISPLAY:-}" ]; then
    local n
    for n in $(seq 90 130); do
      [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      KBP_XVFB_PID=$!
      export DISPLAY=":$n"
      for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA 0,0,1280,1004 || true
      break
    done
  fi
  kbp_wine_prefix
  "$WINESERVER" -p 2>/dev/null || true  # already running is fine
  # Start Wine's own services now, with their output going nowhere: started by the first test
  # instead, they would inherit its output pipe and keep ctest waiting for it to close.
  "$KBP_WINE" wineboot >/dev/null 2>&1 </dev/null || true
}

kbp_wine_session_stop() {
  "$WINESERVER" -k >/dev/null 2>&1 || true
  if [ -n "${KBP_XVFB_PID:-}" ]; then kill "$KBP_XVFB_PID" 2>/dev/null || true; fi
}
