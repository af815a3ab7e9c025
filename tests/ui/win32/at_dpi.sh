#!/usr/bin/env bash
# at_dpi.sh DPI PROGRAM [ARGS...]: runs a Windows program under Wine with the
# screen at DPI, then puts the prefix's DPI back as it was. The DPI is a setting
# of the prefix that a program reads when it starts, so CTest runs this alone.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../../../scripts/wine-env.sh"
dpi=$1
shift
key='HKCU\Control Panel\Desktop'
before=$(wine reg query "$key" /v LogPixels 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_DWORD[[:space:]]*//p' || true)
restore() {
  if [ -n "$before" ]; then
    wine reg add "$key" /v LogPixels /t REG_DWORD /d "$((before))" /f >/dev/null 2>&1
  else
    wine reg delete "$key" /v LogPixels /f >/dev/null 2>&1
  fi
}
trap restore EXIT
wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
QM_EXPECT_DPI=$dpi wine "$@"
