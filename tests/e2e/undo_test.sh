#!/usr/bin/env bash
# Removal and rollback end to end: the example setup installed and removed again
# through its uninstall entry (the install audit), and a table of faults during
# a native installation, each compared against the machine's state before it:
# files with their content, both registry views, services, pending moves, the
# cache and log folders and the temporary folder.
source "$(dirname "$0")/lib.sh"
source "$e2e_dir/../../tools/audit/machine_state.sh"

drive=$WINEPREFIX/drive_c
product='{3C5E7A90-1B2D-4F6A-8B0C-2D4E6F8A0B1C}'
revision='{9A8B7C6D-5E4F-4321-8765-0FEDCBA98765}'
cache="$drive/ProgramData/$revision"
target="$drive/Undo Test"

# undo_source OPERATIONS: the product of the table. A run with REMOVE=TRUE
# removes it; any other run installs with the given operations (delayed until
# Apply Changes) and ends with 1602 when Apply Changes answers CANCEL, 1603 for
# anything else but COMPLETE.
undo_source() {
  local folder=${TARGET_WIN:-'C:\Undo Test\'}
  cat <<SRC
[project]
product code = $product
revision code = $revision
title = Undo Test
version = 1.2
support folder = support
[files app]
payload/bin
payload/docs = Docs
[files shared]
payload/shared
[script]
Set Variable: NATIVE_ENGINE | TRUE
Set Variable: NATIVE_ERROR | ABORT
Set Variable: ABORTONERROR | TRUE
Set Variable: TARGETDIR | $folder
Set Variable: RESULT | none
If: REMOVE | 4 | TRUE | FALSE
  Set Variable: MODIFY | FALSE
  Apply Changes: progress | RESULT | FALSE | TRUE
  If: RESULT | 4 | COMPLETE | TRUE
    Terminate with Exit Code: 1603
  End
  Terminate with Exit Code: 0
End
Set Variable: DELAYUNTIL_APPLYCHANGES | TRUE
$1
Apply Changes: progress | RESULT | TRUE | FALSE
If: RESULT | 4 | CANCEL | FALSE
  Terminate with Exit Code: 1602
End
If: RESULT | 4 | COMPLETE | TRUE
  Terminate with Exit Code: 1603
End
SRC
}

# The installation's operations, one a line; a failing one can go before any.
operations=(
  'Install Files: app | | $TARGETDIR$'
  'Write Registry: 0 | 2 | Software\Quillmere Tests\Undo | Folder | $TARGETDIR$ | TRUE | FALSE'
  'Set 64 Bit Mode: FALSE | FALSE | TRUE
Write Registry: 0 | 2 | Software\Quillmere Tests\Undo64 | Wide | yes | TRUE | FALSE
Set 64 Bit Mode: TRUE'
  'Create Shortcut: $TARGETDIR$tool.cmd | Undo Tool | C:\Undo Menu | A tool | | $TARGETDIR$ | | 0 | 0'
  'Edit INI File: $TARGETDIR$ | app.ini | 0 | Main | Folder | $TARGETDIR$'
  'Set Environment: QM_UNDO_TEST | $TARGETDIR$ | 0 | 2 | TRUE | FALSE'
)
# A folder below a file cannot be made: the operation fails.
failing='Install Files: app | | C:\Undo Blocker\sub\'

# operations_with FAIL_AT [EXTRA]: the operations with the failing one before
# the FAIL_AT-th (0: none; past the end: last), EXTRA lines first.
operations_with() {
  local at=$1 i=1 op
  [ -n "${2:-}" ] && printf '%s\n' "$2"
  for op in "${operations[@]}"; do
    [ "$i" = "$at" ] && printf '%s\n' "$failing"
    printf '%s\n' "$op"
    i=$((i + 1))
  done
  [ "$at" -ge "$i" ] && printf '%s\n' "$failing"
  return 0
}

make_payload() {  # [TOOL_TEXT]
  rm -rf "$work/payload"
  mkdir -p "$work/payload/bin" "$work/payload/docs"
  printf '@echo %s\r\n' "${1:-tool one}" >"$work/payload/bin/tool.cmd"
  printf 'readme\r\n' >"$work/payload/docs/readme.txt"
  cp "$QM_BIN/zyr.lib" "$work/payload/bin/engine.dll"
  mkdir -p "$work/payload/shared"
  printf 'shared by three\r\n' >"$work/payload/shared/lib3.dll"
  printf 'shared by one\r\n' >"$work/payload/shared/lib1.dll"
  [ -n "${1:-}" ] && printf '%s' "$1" >>"$work/payload/bin/engine.dll"
  return 0
}

undo_build() {  # NAME OPERATIONS
  rm -rf "$work/src-$1"
  mkdir -p "$work/src-$1"
  cp -r "$work/payload" "$work/src-$1/payload"
  build "$1" "$(undo_source "$2")"
}

# What a table row compares: the state now, against a state taken before.
row() {  # NAME EXPECTED_CODE BEFORE_STATE [EXPLAINED_PATTERN]
  local name=$1 expected=$2 before=$3 explained=${4:-'^$'} changes unexplained
  qm_machine_state "$work/after"
  changes=$(qm_state_changes "$before" "$work/after")
  unexplained=$(grep -Ev "$explained" <<<"$changes" | grep -Ev "$qm_state_empty_parents" | grep . || true)
  if [ "$rc" != "$expected" ] || [ -n "$unexplained" ]; then
    echo "row $name: FAIL (exit code $rc, expected $expected)"
    [ -n "$unexplained" ] && sed 's/^/    /' <<<"$unexplained"
    fail "row $name"
  else
    echo "row $name: ok (exit code $rc, $(grep -c . <<<"$changes" || true) explained differences)"
  fi
}

# cancel_during NAME WALK_TAIL: runs $work/NAME/setup.exe with its wizard shown
# and cancels on the progress page while Apply Changes copies the files; sets rc.
cancel_during() {
  rm -f "$drive/e2e-trace.txt"
  printf '%s\n' 'start setup.exe /l=C:\e2e-trace.txt' "wait-dialog progress.dfm 60" "click CancelButton" "$2" \
    >"$work/$1/walk.txt"
  (cd "$work/$1" && timeout 240 wine "$QM_BIN/uidriver.exe" -f walk.txt </dev/null \
    >"$work/$1/driver.out" 2>"$work/$1/driver.err") || fail "$1: the driver stopped: $(tr -d '\r' <"$work/$1/driver.err")"
  rc=$(tr -d '\r' <"$work/$1/driver.out" | sed -n 's/^exit=//p')
  trace=$(iconv -f UTF-16LE -t UTF-8 "$drive/e2e-trace.txt" 2>/dev/null | tr -d '\r' || true)
}

shared_dlls='HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDlls'

reg_count() {  # NAME: the SharedDlls count of C:\Undo Shared\NAME.dll
  wine reg query "$shared_dlls" /v "C:\\Undo Shared\\$1.dll" /reg:32 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *C:.*REG_DWORD *//p'
}

reset_machine() {
  rm -rf "$target" "$cache" "$drive/Undo Menu" "$drive/Undo Held" "$drive/Undo Shared"
  for name in lib1 lib3; do
    wine reg delete "$shared_dlls" /v "C:\\Undo Shared\\$name.dll" /f /reg:32 >/dev/null 2>&1 || true
  done
  for view in 32 64; do
    wine reg delete 'HKLM\Software\Quillmere Tests' /f "/reg:$view" >/dev/null 2>&1 || true
    for root in HKLM HKCU; do
      for key in 'Undo Test' "$product"; do
        wine reg delete "$root\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$key" /f "/reg:$view" >/dev/null 2>&1 || true
      done
      wine reg delete "$root\\Software\\Tavroluna\\Quillmere\\Ident.Cache\\$product" /f "/reg:$view" >/dev/null 2>&1 || true
    done
  done
  wine reg delete 'HKCU\Environment' /v QM_UNDO_TEST /f >/dev/null 2>&1 || true
  printf 'x' >"$drive/Undo Blocker"
}

case "$1" in
  example)
    # The example as a vendor ships it, audited in this prefix: installed,
    # listed among the installed programs, removed by its cached setup.
    "$QM_BUILDER" "$e2e_dir/../../examples/first-setup/setup.qms" -o "$work/example" \
      --stub "$QM_BIN/setup.exe" --zyr "$QM_BIN/zyr.lib" >/dev/null
    # An earlier test of the prefix may have left the example installed.
    if [ -f "$drive/ProgramData/{0A9B8C7D-6E5F-4A3B-8C1D-0E2F3A4B5C6D}/setup.exe" ]; then
      run example /s REMOVE=TRUE MODIFY=FALSE
      wineboot -r >/dev/null 2>&1 || true
    fi
    report=$(QM_AUDIT_PREFIX=$WINEPREFIX QM_RUNNER="$QM_BIN/e2e_runner.exe" \
             bash "$e2e_dir/../../tools/audit/install_audit.sh" "$work/example" 2>&1) && audit=0 || audit=$?
    echo "$report"
    expect_eq "$audit" 0 "the audit's verdict"
    expect_contains "$report" '\Uninstall\Quillmere First Setup] "UninstallString"="\"C:\\ProgramData\\' \
      "the uninstall entry starts the cached setup"
    expect_contains "$report" 'First Setup/firstapp.cmd' "the program's files were installed"
    expect_contains "$report" '"FIRSTSETUP_HOME"=' "the environment value was set"
    expect_contains "$report" "(nothing left)" "the removal"
    ;;

  matrix)
    reset_machine
    make_payload
    qm_machine_state "$work/base"
    # The trace and support folder of a killed run stay in the temporary folder.
    killed_leftovers='^\+ file: \./users/[^/]*/(AppData/Local/)?Temp/'

    # A failing operation stops the delayed install; after the rollback Apply
    # Changes answers CANCEL, with the failure in LASTERROR.
    for at in 1 4 7; do
      undo_build "fail$at" "$(operations_with "$at")"
      run "fail$at" /s
      row "error at operation $at, NATIVE_ERROR ABORT" 1602 "$work/base"
      reset_machine
    done

    # A file held open and a library loaded by other programs: the install
    # replaces them (one at the restart, one moved aside), then fails.
    mkdir -p "$drive/Undo Held"
    printf '@echo held\r\n' >"$drive/Undo Held/tool.cmd"
    cp "$QM_BIN/zyr.lib" "$drive/Undo Held/engine.dll"
    qm_machine_state "$work/held-base"
    make_payload "tool two"
    TARGET_WIN='C:\Undo Held\' undo_build held "$(operations_with 99 'Set Variable: NATIVE_OVERWRITE | ALWAYS
Set Variable: NATIVE_OVERWRITE_OLDER | TRUE')"
    rm -f "$work/ready1" "$work/ready2" "$work/release"
    wine "$QM_BIN/hold_file.exe" lock 'C:\Undo Held\tool.cmd' "$(winepath -w "$work/ready1")" "$(winepath -w "$work/release")" >/dev/null 2>&1 &
    holder1=$!
    wine "$QM_BIN/hold_file.exe" load 'C:\Undo Held\engine.dll' "$(winepath -w "$work/ready2")" "$(winepath -w "$work/release")" >/dev/null 2>&1 &
    holder2=$!
    for _ in $(seq 300); do [ -f "$work/ready1" ] && [ -f "$work/ready2" ] && break; sleep 0.1; done
    run held /s
    row "target held open and library in use, then an error" 1602 "$work/held-base"
    touch "$work/release"
    wait "$holder1" "$holder2" 2>/dev/null || true
    reset_machine
    make_payload

    # A maintenance run that fails leaves the installed product whole.
    undo_build full "$(operations_with 0)"
    run full /s
    expect_eq "$rc" 0 "the installation before the maintenance run"
    qm_machine_state "$work/installed"
    make_payload "tool two"
    undo_build maint "$(operations_with 99 'Set Variable: NATIVE_OVERWRITE | ALWAYS
Set Variable: NATIVE_OVERWRITE_OLDER | TRUE')"
    run maint /s
    # The end of every run writes the data file, which names the folder the run
    # started from.
    row "failed maintenance run after an install" 1602 "$work/installed" '^[+-] file: \./ProgramData/[^/]*/setup\.dat '
    make_payload

    # The product removed again: nothing of it is left.
    run full /s REMOVE=TRUE
    wineboot -r >/dev/null 2>&1 || true
    row "removal after the install" 0 "$work/base"
    reset_machine

    # Shared files: one two other products share (its count goes from 2 to 3
    # and back, the file stays), one only this product has (its count goes
    # from 1 to 0 and the file goes).
    mkdir -p "$drive/Undo Shared"
    cp "$work/payload/shared/lib3.dll" "$drive/Undo Shared/lib3.dll"
    wine reg add "$shared_dlls" /v 'C:\Undo Shared\lib3.dll' /t REG_DWORD /d 2 /f /reg:32 >/dev/null 2>&1
    qm_machine_state "$work/shared-base"
    undo_build shared "$(operations_with 0 'Install Files: shared | | C:\Undo Shared\ | FALSE | FALSE | FALSE | FALSE | | FALSE | TRUE | FALSE | FALSE')"
    run shared /s
    expect_eq "$rc" 0 "the install with shared files"
    expect_eq "$(reg_count lib3)" 0x3 "the count of the file three share"
    expect_eq "$(reg_count lib1)" 0x1 "the count of the file one has"
    run shared /s REMOVE=TRUE
    wineboot -r >/dev/null 2>&1 || true
    row "removal with shared files, counts 3 and 1" 0 "$work/shared-base"
    reset_machine
    # The counts' key the table made stays for the rows after it.
    qm_machine_state "$work/base"

    # A disk that fills up part-way (a small drive of its own, where mounting
    # is allowed): the rollback leaves that drive as empty as it was.
    mnt="$work/small"
    mkdir -p "$mnt"
    if mount -t tmpfs -o size=256k tmpfs "$mnt" 2>/dev/null; then
      trap 'rm -f "$WINEPREFIX/dosdevices/q:"; umount "$mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
      ln -sfn "$mnt" "$WINEPREFIX/dosdevices/q:"
      head -c 600000 /dev/urandom >"$work/payload/bin/big.bin"
      TARGET_WIN='Q:\App\' undo_build full_disk "$(operations_with 0)"
      run full_disk /s
      row "disk full part-way" 1602 "$work/base"
      leftovers=$(ls -A "$mnt")
      [ -z "$leftovers" ] || fail "disk full: left on the small drive: $leftovers"
      rm -f "$WINEPREFIX/dosdevices/q:"
      umount "$mnt"
      rm -f "$work/payload/bin/big.bin"
      reset_machine
    else
      echo "row disk full part-way: skipped (a small drive needs a tmpfs mount, not allowed here)"
    fi

    # The user cancels on the progress page while the files are copied (the
    # setup asks first, then says it was cancelled): the rollback runs whether
    # or not the setup aborts on errors.
    for i in $(seq 300); do head -c 20000 /dev/urandom >"$work/payload/bin/file$i.bin"; done
    for abort in TRUE FALSE; do
      undo_build "cancel$abort" "$(operations_with 0 "Set Variable: ABORTONERROR | $abort
Display Dialog: progress | | FALSE")"
      cancel_during "cancel$abort" "answer yes
answer ok
wait-exit 120"
      expect_contains "$trace" "<NATIVE ROLLBACK>" "cancel, ABORTONERROR $abort: the rollback ran"
      row "cancel during the install, ABORTONERROR $abort" 1602 "$work/base"
      reset_machine
    done
    make_payload

    # The process killed part-way; a removal then brings the machine back.
    # (Last but one: a killed run's support folder stays in the temporary folder.)
    undo_build full "$(operations_with 0)"
    for records in 2 6; do
      (cd "$work/full" && exec wine "$QM_BIN/e2e_runner.exe" setup.exe /s) >/dev/null 2>&1 &
      runner=$!
      setup_pid=
      for _ in $(seq 1000); do
        setup_pid=$(pgrep -f "$(basename "$work")\\\\full\\\\setup.exe" | head -1 || true)
        [ -n "$setup_pid" ] && break
        sleep 0.01
      done
      log="$cache/$product.native.elements.log"
      while [ -n "$setup_pid" ] && kill -0 "$setup_pid" 2>/dev/null; do
        [ -f "$log" ] && [ "$(wc -l <"$log")" -ge "$records" ] && break
      done
      [ -n "$setup_pid" ] && kill -9 "$setup_pid" 2>/dev/null
      wait "$runner" 2>/dev/null || true
      while [ -n "$setup_pid" ] && kill -0 "$setup_pid" 2>/dev/null; do sleep 0.05; done
      run full /s REMOVE=TRUE
      wineboot -r >/dev/null 2>&1 || true
      row "killed after $records records, then REMOVE=TRUE" 0 "$work/base" "$killed_leftovers"
      reset_machine
    done

    # A log set that lost one of its logs: the removal undoes what the logs
    # still describe and deletes nothing outside the product.
    undo_build full "$(operations_with 0)"
    run full /s
    rm -f "$cache/$product.native.weight.log"
    run full /s REMOVE=TRUE
    # An incomplete log set is a failure of the removal, which then changes nothing.
    expect_eq "$rc" 1603 "partial log set: the removal fails"
    [ -f "$target/tool.cmd" ] || fail "partial log set: the removal deleted the product's files anyway"
    if [ -d "$drive/Program Files (x86)" ] && [ -f "$drive/Undo Blocker" ]; then :; else
      fail "partial log set: the removal deleted something outside the product"
    fi
    echo "partial log set: removal exit code $rc"
    reset_machine
    rm -f "$drive/Undo Blocker"
    ;;

  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
