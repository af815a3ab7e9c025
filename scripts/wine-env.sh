# Sourced by the test and demo scripts: a private Wine prefix and, when no display
# is set, an Xvfb server. Call qm_wine_up once; qm_wine_down stops both.
#   QM_WINEPREFIX  the prefix folder (default: build/wineprefix under the checkout)
#   QM_WINEARCH    win32 or win64 (default win64: the engine runs under WOW64)

qm_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export WINEPREFIX=${QM_WINEPREFIX:-${WINEPREFIX:-$qm_root/build/wineprefix}}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEARCH=${QM_WINEARCH:-win64}
qm_xvfb_pid=

qm_wine_up() {
  if [ -z "${DISPLAY:-}" ]; then
    local n=$(( 90 + RANDOM % 400 ))
    while [ -e /tmp/.X$n-lock ]; do n=$((n + 1)); done
    Xvfb :$n -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    qm_xvfb_pid=$!
    export DISPLAY=:$n
    for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
  fi
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    wineboot -i >/dev/null 2>&1 || true
    # No window manager under Xvfb: unmanaged windows hide at once.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 || true
  fi
  # Wine's own fonts (Tahoma, the symbol font of the caption buttons, MS Sans
  # Serif): Debian's fonts-wine puts them where this Wine build does not look,
  # so the prefix's Fonts folder gets links to them.
  local font
  for font in /usr/share/wine/fonts/*; do
    [ -e "$font" ] || continue
    [ -e "$WINEPREFIX/drive_c/windows/Fonts/${font##*/}" ] ||
      ln -s "$font" "$WINEPREFIX/drive_c/windows/Fonts/${font##*/}" 2>/dev/null || true
  done
  wineserver -p 300 >/dev/null 2>&1 || true
  # Start the prefix's background services now, detached from the caller's
  # output: started by the first test program instead, they would inherit
  # CTest's output pipe and hold it open until the server exits.
  wine wineboot >/dev/null 2>&1 || true
}

qm_wine_down() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$qm_xvfb_pid" ]; then kill "$qm_xvfb_pid" 2>/dev/null || true; fi
}
