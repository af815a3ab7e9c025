#!/usr/bin/env bash
# The native engine end to end: a built setup installs files, registry values in
# both views, a shortcut, an INI entry and an environment value under Wine, with
# the four undo logs; files held open or loaded by another program, a full disk,
# bad input, and a process killed half-way through an installation.
source "$(dirname "$0")/lib.sh"

drive=$WINEPREFIX/drive_c
product='{5E1A0C3B-2D4F-4A6B-8C9D-1E2F3A4B5C6D}'
revision='{7D2B4A10-1C2D-4E3F-8A9B-0C1D2E3F4A5B}'
logbase="$drive/ProgramData/$revision/$product"
target="$drive/Native Test"

# native_source SCRIPT: a project with the file group "app" (payload/bin below
# the target folder, payload/docs in Docs) and the native engine on.
native_source() {
  cat <<SRC
[project]
product code = $product
revision code = $revision
title = Native Test
version = 3.1
support folder = support
[files app]
payload/bin
payload/docs = Docs
[script]
Set Variable: NATIVE_ENGINE | TRUE
Set Variable: TARGETDIR | C:\\Native Test\\
$1
SRC
}

# make_payload [TOOL_TEXT]: the files of the group, for the next builds.
make_payload() {
  local dir="$work/payload"
  rm -rf "$dir"
  mkdir -p "$dir/bin" "$dir/docs"
  printf '@echo %s\r\n' "${1:-tool one}" >"$dir/bin/tool.cmd"
  printf 'readme\r\n' >"$dir/docs/readme.txt"
  cp "$QM_BIN/zyr.lib" "$dir/bin/engine.dll"
}

# native_build NAME SCRIPT: builds the native source with the current payload.
native_build() {
  rm -rf "$work/src-$1"
  mkdir -p "$work/src-$1"
  cp -r "$work/payload" "$work/src-$1/payload"
  build "$1" "$(native_source "$2")"
}

# The Apply Changes result as the exit code: REBOOT 3010, anything but COMPLETE 1603.
apply_and_report='Set Variable: RESULT | none
Apply Changes: progress | RESULT | TRUE | FALSE
If: RESULT | 4 | REBOOT | FALSE
  Terminate with Exit Code: 3010
End
If: RESULT | 4 | COMPLETE | TRUE
  Terminate with Exit Code: 1603
End'

reset_machine() {
  rm -rf "$target" "$drive/ProgramData/$revision" "$drive/Native Menu"
  for view in 32 64; do
    wine reg delete 'HKLM\Software\Quillmere Tests' /f "/reg:$view" >/dev/null 2>&1 || true
  done
  wine reg delete 'HKCU\Environment' /v QM_NATIVE_TEST /f >/dev/null 2>&1 || true
}

reg_value() {  # KEY NAME [VIEW]: the value's data as reg shows it, in the 32-bit (or 64-bit) view
  wine reg query "$1" /v "$2" "/reg:${3:-32}" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

complete_lines() { if [ -f "$1" ]; then tr -cd '\n' <"$1" | wc -c; else echo 0; fi; }

# The records all four logs hold: their data lines.
logged_data() {
  local n=999999 f c
  for f in elements data weight bitness; do
    c=$(complete_lines "$logbase.native.$f.log")
    [ "$c" -lt "$n" ] && n=$c
  done
  head -n "$n" "$logbase.native.data.log" 2>/dev/null | tr -d '\r'
}

expect_logged() {  # TEXT WHAT: a record's data names TEXT
  if ! logged_data | grep -qF -- "$1"; then fail "$2: no undo record names [$1]"; fi
}

windows_path() { local p=${1#"$drive"/}; echo "C:\\${p//\//\\}"; }

# Every file and folder below the target has a record that names it.
expect_every_change_recorded() {
  local path
  while IFS= read -r path; do
    expect_logged "$(windows_path "$path")" "$1"
  done < <(find "$target" -mindepth 1 2>/dev/null)
  local name
  for name in $(wine reg query 'HKLM\Software\Quillmere Tests\Kill' /reg:32 2>/dev/null | tr -d '\r' |
                sed -n 's/^ *\(V[0-9]*\) .*/\1/p'); do
    expect_logged "$name" "$1: registry value"
  done
}

case "$1" in
  install)
    reset_machine
    make_payload
    native_build install "Set Variable: DELAYUNTIL_APPLYCHANGES | TRUE
Install Files: app | | \$TARGETDIR\$
Write Registry: 0 | 2 | Software\\Quillmere Tests\\Native | Folder | \$TARGETDIR\$ | TRUE | FALSE
Write Registry: 0 | 2 | Software\\Quillmere Tests\\Native | Count | 42 | FALSE | INTEGER
Set 64 Bit Mode: FALSE | FALSE | TRUE
Write Registry: 0 | 2 | Software\\Quillmere Tests\\Native64 | Wide | yes | TRUE | FALSE
Set 64 Bit Mode: TRUE
Create Shortcut: \$TARGETDIR\$tool.cmd | Native Tool | C:\\Native Menu | A tool | -x | \$TARGETDIR\$ | | 0 | 0
Edit INI File: \$TARGETDIR\$ | app.ini | 0 | Main | Folder | \$TARGETDIR\$
Set Environment: QM_NATIVE_TEST | \$TARGETDIR\$ | 0 | 2 | TRUE | FALSE
$apply_and_report"
    run install /s '/l=C:\e2e-trace.txt'
    expect_eq "$rc" 0 "exit code"
    expect_eq "$(cat "$target/tool.cmd" | tr -d '\r')" "@echo tool one" "installed file"
    expect_eq "$(cat "$target/Docs/readme.txt" | tr -d '\r')" "readme" "file in its sub-folder"
    expect_eq "$(reg_value 'HKLM\Software\Quillmere Tests\Native' Folder)" 'C:\Native Test\' "value in the 32-bit view"
    expect_eq "$(reg_value 'HKLM\Software\Quillmere Tests\Native' Count)" "0x2a" "integer value"
    expect_eq "$(reg_value 'HKLM\Software\Quillmere Tests\Native' Folder 64)" "" "not in the 64-bit view"
    expect_eq "$(reg_value 'HKLM\Software\Quillmere Tests\Native64' Wide 64)" "yes" "value in the 64-bit view"
    expect_eq "$(reg_value 'HKLM\Software\Quillmere Tests\Native64' Wide)" "" "not in the 32-bit view"
    if [ -f "$drive/Native Menu/Native Tool.lnk" ]; then
      grep -qa 'tool.cmd' "$drive/Native Menu/Native Tool.lnk" || fail "shortcut does not point at the tool"
    else
      fail "no shortcut"
    fi
    expect_contains "$(tr -d '\r' <"$target/app.ini")" 'Folder=C:\Native Test\' "INI entry"
    expect_eq "$(reg_value 'HKCU\Environment' QM_NATIVE_TEST)" 'C:\Native Test\' "environment value"
    for f in elements data weight bitness; do
      [ -f "$logbase.native.$f.log" ] || fail "no $f log"
    done
    expect_eq "$(complete_lines "$logbase.native.data.log")" "$(complete_lines "$logbase.native.elements.log")" "log lines"
    expect_eq "$(complete_lines "$logbase.native.weight.log")" "$(complete_lines "$logbase.native.bitness.log")" "log lines"
    expect_every_change_recorded "install"
    expect_logged 'Software\Quillmere Tests\Native64' "the 64-bit key"
    expect_contains "$(tr -d '\r' <"$logbase.native.bitness.log")" "x64" "the 64-bit record's bitness"
    expect_logged 'C:\Native Menu\Native Tool.lnk' "the shortcut"
    expect_logged 'QM_NATIVE_TEST' "the environment value"
    expect_contains "$trace" "<NATIVE DELAYEDINSTALL>" "trace of the run"
    expect_contains "$trace" "< C:\\Native Test\\Docs\\readme.txt >" "trace of a file"
    ;;

  files_in_use)
    reset_machine
    make_payload
    native_build first "Install Files: app | | \$TARGETDIR\$"
    run first /s
    expect_eq "$rc" 0 "first install"
    # A newer payload replaces the files; one is held open, one loaded.
    make_payload "tool two"
    printf 'newer' >>"$work/payload/bin/engine.dll"
    native_build second "Set Variable: NATIVE_OVERWRITE | ALWAYS
Set Variable: NATIVE_OVERWRITE_OLDER | TRUE
Set Variable: DELAYUNTIL_APPLYCHANGES | TRUE
Install Files: app | | \$TARGETDIR\$
$apply_and_report"
    rm -f "$work/ready1" "$work/ready2" "$work/release"
    wine "$QM_BIN/hold_file.exe" lock 'C:\Native Test\tool.cmd' "$(winepath -w "$work/ready1")" "$(winepath -w "$work/release")" >/dev/null 2>&1 &
    holder1=$!
    wine "$QM_BIN/hold_file.exe" load 'C:\Native Test\engine.dll' "$(winepath -w "$work/ready2")" "$(winepath -w "$work/release")" >/dev/null 2>&1 &
    holder2=$!
    for _ in $(seq 300); do [ -f "$work/ready1" ] && [ -f "$work/ready2" ] && break; sleep 0.1; done
    run second /s
    expect_eq "$rc" 3010 "a file held open is replaced at the next restart"
    expect_eq "$(tr -d '\r' <"$target/tool.cmd")" "@echo tool one" "the held file is untouched until then"
    expect_eq "$(tail -c 5 "$target/engine.dll")" "newer" "a loaded library is replaced at once"
    [ -f "$target/engine.dll.0" ] || fail "the loaded library was not moved aside"
    pending=$(wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null | tr -d '\r')
    expect_contains "$pending" "move.0" "the placeholder waits for the restart"
    expect_contains "$pending" "engine.dll.0" "the old library goes at the restart"
    touch "$work/release"
    wait "$holder1" "$holder2" 2>/dev/null || true
    wineboot -r >/dev/null 2>&1
    expect_eq "$(tr -d '\r' <"$target/tool.cmd")" "@echo tool two" "the new file is in place after the restart"
    [ -f "$target/engine.dll.0" ] && fail "the old library is still there after the restart"
    [ -f "$drive/ProgramData/$revision/move.0" ] && fail "the placeholder is still there"
    expect_every_change_recorded "files in use"
    ;;

  disk_full)
    reset_machine
    mnt="$work/small"
    mkdir -p "$mnt"
    if ! mount -t tmpfs -o size=256k tmpfs "$mnt" 2>/dev/null; then
      echo "SKIP: a small disk needs a tmpfs mount (not allowed here)"
      finish
      exit 0
    fi
    trap 'rm -f "$WINEPREFIX/dosdevices/q:"; umount "$mnt" 2>/dev/null; rm -rf "$work"' EXIT
    ln -sfn "$mnt" "$WINEPREFIX/dosdevices/q:"
    make_payload
    head -c 600000 /dev/urandom >"$work/payload/bin/big.bin"
    for policy in IGNORE ABORT; do
      rm -rf "$mnt/App" "$drive/ProgramData/$revision"
      native_build "full$policy" "Set Variable: TARGETDIR | Q:\\App\\
Set Variable: NATIVE_ERROR | $policy
Set Variable: DELAYUNTIL_APPLYCHANGES | TRUE
Install Files: app | | \$TARGETDIR\$
$apply_and_report"
      run "full$policy" /s '/l=C:\e2e-trace.txt'
      if [ "$policy" = IGNORE ]; then
        expect_eq "$rc" 0 "an ignored full disk"
        expect_contains "$trace" "<NATIVE ERROR>" "the failure is traced"
      else
        expect_eq "$rc" 1603 "an aborted install on a full disk"
      fi
      [ -f "$mnt/App/big.bin" ] && fail "$policy: a partial file is left under the target's name"
      ls "$mnt/App" 2>/dev/null | grep -q '~qm' && fail "$policy: a temporary file is left"
      logged_data | grep -qF 'Q:\App\big.bin"' && fail "$policy: the missing file has an undo record"
    done
    ;;

  bad_input)
    reset_machine
    make_payload
    # A target folder in the way of a file: the error policy decides; ABORT ends
    # the script with the failure code.
    printf 'x' >"$drive/blocker"
    native_build blocked "Set Variable: NATIVE_ERROR | ABORT
Install Files: app | | C:\\blocker\\sub\\
Set Variable: AFTER | ran"
    run blocked /s '/l=C:\e2e-trace.txt'
    expect_eq "$rc" 1603 "a target folder that is a file"
    expect_contains "$trace" "<NATIVE ERROR>" "the failure is traced"
    rm -f "$drive/blocker"

    # A file the catalog names but the setup lacks.
    native_build missing "Set Variable: NATIVE_ERROR | ABORT
Install Files: app | | \$TARGETDIR\$"
    rm -f "$work/missing/data/app/1/tool.cmd"
    run missing /s '/l=C:\e2e-trace.txt'
    expect_eq "$rc" 1603 "a file missing from the setup"
    expect_contains "$trace" "missing from the setup" "the missing file is named"

    # A read-only target is replaced; a damaged log line is cut before appending.
    reset_machine
    native_build plain "Install Files: app | | \$TARGETDIR\$"
    run plain /s
    chmod a-w "$target/tool.cmd"
    printf 'Delete Fi' >>"$logbase.native.elements.log"
    make_payload changed
    native_build again "Set Variable: NATIVE_OVERWRITE | ALWAYS
Set Variable: NATIVE_OVERWRITE_OLDER | TRUE
Install Files: app | | \$TARGETDIR\$"
    run again /s
    expect_eq "$rc" 0 "reinstall over a read-only file"
    expect_eq "$(tr -d '\r' <"$target/tool.cmd")" "@echo changed" "the read-only file is replaced"
    for f in data weight bitness; do
      expect_eq "$(complete_lines "$logbase.native.$f.log")" "$(complete_lines "$logbase.native.elements.log")" "$f log lines"
    done
    expect_eq "$(tail -c 2 "$logbase.native.elements.log" | od -An -c | tr -d ' ')" '\r\n' "no torn line is left"
    ;;

  kill)
    make_payload
    for i in $(seq 100); do head -c 40000 /dev/urandom >"$work/payload/bin/file$i.bin"; done
    values=""
    for i in $(seq 30); do
      values+="Write Registry: 0 | 2 | Software\\Quillmere Tests\\Kill | V$i | $i | TRUE | FALSE"$'\n'
    done
    native_build kill "Set Variable: DELAYUNTIL_APPLYCHANGES | TRUE
Install Files: app | | \$TARGETDIR\$
$values
$apply_and_report"
    for at in 1 12 45 90; do
      reset_machine
      (cd "$work/kill" && exec wine "$QM_BIN/e2e_runner.exe" setup.exe /s) >/dev/null 2>&1 &
      runner=$!
      # The setup's own process, found by this test's unique folder.
      setup_pid=
      for _ in $(seq 1000); do
        setup_pid=$(pgrep -f "$(basename "$work")\\\\kill\\\\setup.exe" | head -1 || true)
        [ -n "$setup_pid" ] && break
        sleep 0.01
      done
      while kill -0 "$setup_pid" 2>/dev/null; do
        [ -f "$logbase.native.elements.log" ] && [ "$(wc -l <"$logbase.native.elements.log")" -ge "$at" ] && break
      done
      [ -n "$setup_pid" ] && kill -9 "$setup_pid" 2>/dev/null
      wait "$runner" 2>/dev/null || true
      while [ -n "$setup_pid" ] && kill -0 "$setup_pid" 2>/dev/null; do sleep 0.05; done
      lines=$(complete_lines "$logbase.native.elements.log")
      for f in data weight bitness; do
        c=$(complete_lines "$logbase.native.$f.log")
        [ $((c - lines)) -ge 0 ] && [ $((c - lines)) -le 1 ] || fail "killed at $at: $f log has $c lines, elements $lines"
      done
      expect_every_change_recorded "killed after $at records"
      echo "killed after $lines records: $(find "$target" -type f 2>/dev/null | wc -l) files on disk"
    done
    ;;

  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
