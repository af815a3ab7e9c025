#!/usr/bin/env bash
# The IIS and shell-integration commands in real setups under Wine. Wine has no
# web server: every IIS command must end in its failure values, through the
# metabase and, with an IIS 7 setup key planted for the run, through the setup's
# own administration libraries. The scripts check their results themselves and
# end with 77, or with the number of the check that failed; the registry is
# checked from here.
source "$(dirname "$0")/lib.sh"

iis_key='HKLM\SOFTWARE\Microsoft\INetStp'
mc_id='{5C2A9E3F-QM-E2E}'
mc_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Media Center\Extensibility'

cleanup_registry() {
  wine reg delete "$iis_key" /f /reg:32 >/dev/null 2>&1 || true
  for view in 32 64; do
    wine reg delete "$mc_key\\Applications\\$mc_id" /f /reg:$view >/dev/null 2>&1 || true
    wine reg delete "$mc_key\\Categories\\Start Menu\\$mc_id" /f /reg:$view >/dev/null 2>&1 || true
  done
}
trap 'cleanup_registry; rm -rf "$work"' EXIT

# reg_value KEY VALUE VIEW: the data of a value in a registry view, or nothing.
reg_value() {
  wine reg query "$1" /v "$2" /reg:$3 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

# Every IIS command once, each result checked for its failure value; the
# commands without a result must simply not end the run.
iis_script() {
  cat <<'SCRIPT'
Set Variable: SITES | x
Set Variable: INDEX |
Set Variable: PROP |
Set Variable: PROPEX |
Set Variable: PROPBAD |
Set Variable: ANON | x
Set Variable: ANONSETTING | x
Get IIS Site List: $SITES$
CHECK: SITES | 0 |  | 11
Get IIS Site Index: Default Web Site | INDEX
CHECK: INDEX | 0 | 0 | 12
Get IIS Property: TRUE || 1 | | ServerComment | PROP
CHECK: PROP | 0 | !ERROR! | 13
Get IIS Property:
  | FALSE
  |
  | 1|TRUE
  | app
  | AspCodePage
  | PROPEX
CHECK: PROPEX | 0 | !ERROR! | 14
Get IIS Property: TRUE || one | | ServerComment | PROPBAD
CHECK: PROPBAD | 0 | !ERROR! | 15
Set IIS Property:
  | FALSE
  |
  | 1|TRUE
  | app
  | AspCodePage
  | 65001
Set IIS Property: TRUE || 1 | | ServerComment | E2E
Create IIS Site: E2E Site | auto | | e2e.example | 8080 | 8443 | 120 | TRUE | TRUE | TRUE | TRUE | FALSE | FALSE | 10 | 1
Create Virtual Folder:
  | shop
  | C:\e2e-shop
  | FALSE
  | TRUE
  | FALSE
  | FALSE
  | TRUE
  | FALSE
  | 2|ShopPool
  | 2|3
  | TRUE
  | index.htm,default.aspx
  |
  | TRUE
  | FALSE
  | FALSE
  | .log=text/plain
  | 1
Delete Virtual Folder: 1 | shop
Control IIS Site: 1 | 2
Delete IIS Site: 1
IIS Anonymous User:
IIS Anonymous User: ANON
CHECK: ANON | 0 |  | 16
Set Variable: IISHOST | web01
Get System Settings: ANONSETTING | 59
Set Variable: SITES | x
CHECK: ANONSETTING | 0 |  | 17
Get IIS Site List: SITES
CHECK: SITES | 0 |  | 18
SCRIPT
}

case "$1" in
  iis_metabase)
    cleanup_registry
    # The script's site index "one" is refused by the builder: the engine's answer is tested.
    build_flags=--no-script-check run_script iis_metabase <<<"$(iis_script)"
    ;;
  iis_library)
    # IIS 7.5 as the 32-bit engine reads it: the libraries are written out and
    # called, and find no server either.
    wine reg add "$iis_key" /v MajorVersion /t REG_DWORD /d 7 /f /reg:32 >/dev/null 2>&1
    wine reg add "$iis_key" /v MinorVersion /t REG_DWORD /d 5 /f /reg:32 >/dev/null 2>&1
    build_flags=--no-script-check run_script iis_library <<<"$(iis_script)
Set Variable: IIS75 |
Get System Settings: IIS75 | 80
CHECK: IIS75 | 0 | TRUE | 19"
    cleanup_registry
    temp=$(wine_temp)
    leftovers=$(find "$temp" -name 'ahadmin_wrapper*.dll' 2>/dev/null | head -1)
    expect_eq "$leftovers" "" "administration libraries left behind after the run"
    ;;
  media_center)
    cleanup_registry
    # An empty identifier is refused by the builder: the engine's answer is tested.
    build_flags=--no-script-check run_script media_center <<SCRIPT
Create Media Center: \$EXEDIR\$setup.exe | ctx | | $mc_id | E2E Title
Set 64 Bit Mode: FALSE | FALSE | TRUE
Create Media Center: C:\\x64.exe | | | $mc_id | E2E 64
Delete Media Center: {NEVER-REGISTERED}
Delete Media Center:
SCRIPT
    expect_eq "$(reg_value "$mc_key\\Categories\\Start Menu\\$mc_id" Title 32)" "E2E Title" "title in the 32-bit view"
    expect_eq "$(reg_value "$mc_key\\Categories\\Start Menu\\$mc_id" Context 32)" "ctx" "context"
    expect_eq "$(reg_value "$mc_key\\Categories\\Start Menu\\$mc_id" TimeStamp 32)" "0x86f4354" "time stamp"
    expect_eq "$(reg_value "$mc_key\\Applications\\$mc_id" Title 32)" "E2E Title" "application key"
    expect_eq "$(reg_value "$mc_key\\Categories\\Start Menu\\$mc_id" Run 64)" 'C:\x64.exe' "program in the 64-bit view"
    run_script media_center_delete <<SCRIPT
Delete Media Center: $mc_id
SCRIPT
    expect_eq "$(reg_value "$mc_key\\Applications\\$mc_id" Title 32)" "" "application key deleted"
    expect_eq "$(reg_value "$mc_key\\Categories\\Start Menu\\$mc_id" Title 32)" "" "start-menu key deleted"
    expect_eq "$(reg_value "$mc_key\\Categories\\Start Menu\\$mc_id" Run 64)" 'C:\x64.exe' "the other view untouched"
    ;;
  games_explorer)
    # Wine's game explorer refuses a program without a game definition; the
    # commands report nothing and the run goes on.
    run_script games_explorer <<'SCRIPT'
Set Variable: ALLUSERS | TRUE
Create Games Explorer: $EXEDIR$setup.exe | $EXEDIR$
Delete Games Explorer: $EXEDIR$setup.exe
Create Games Explorer: C:\no such game.exe | C:\
SCRIPT
    ;;
  system_restore)
    # Wine's restore-point call fails without a status: no sequence number 0.
    run_script system_restore <<'SCRIPT'
Set Variable: POINT | 0
System Restore: TRUE || POINT | Installing E2E Test, a description longer than the sixty-four characters of the record | 0
REFUTE: POINT | 0 | 0 | 21
CHECK: POINT | 0 | UNKNOWN | 22
System Restore: FALSE ||||| 5 | TRUE
System Restore: FALSE ||||| not a number | TRUE
SCRIPT
    ;;
esac
finish
