#!/usr/bin/env bash
# Install audit: installs a built setup silently in a fresh Wine prefix, removes
# it again the way the list of installed programs does (its UninstallString,
# run silently), and prints what the installation added and what was left
# after the removal and a restart.
#
#   install_audit.sh SETUP_FOLDER [SETUP_ARGS...]
#
# SETUP_FOLDER holds setup.exe as the builder made it. Environment:
#   QM_AUDIT_PREFIX  the prefix to use (default: a new one, deleted afterwards)
#   QM_RUNNER        e2e_runner.exe, which reports a setup's full exit code
#                    (default: beside setup.exe in build/win32/bin)
# Exit code: 0 when the removal left nothing of the product behind, 1 when
# something remained, 2 when the setup could not be installed or removed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
setup_dir=$(cd "${1:?usage: install_audit.sh SETUP_FOLDER [SETUP_ARGS...]}" && pwd)
shift
runner=${QM_RUNNER:-$root/build/win32/bin/e2e_runner.exe}

own_prefix=
if [ -z "${QM_AUDIT_PREFIX:-}" ]; then
  QM_AUDIT_PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/qm-audit.XXXXXX")
  own_prefix=1
fi
export QM_WINEPREFIX=$QM_AUDIT_PREFIX
unset WINEPREFIX
source "$root/scripts/wine-env.sh"
source "$here/machine_state.sh"
states=$(mktemp -d)
cleanup() {
  qm_wine_down
  rm -rf "$states"
  if [ -n "$own_prefix" ]; then rm -rf "$QM_AUDIT_PREFIX"; fi
}
trap cleanup EXIT
qm_wine_up

# The marks every run of a setup program leaves by design: the shell's note that
# setup.exe is a host program.
explained='^[+-] reg: HKLM(32|64) \[HKEY_LOCAL_MACHINE\\Software\\Classes\\Applications\\setup\.exe\]'

# start PROGRAM ARGS...: runs a Windows program, prints its full exit code.
start() {
  (cd "$setup_dir" && wine "$runner" "$@" </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/^exit=//p')
}

qm_machine_state "$states/before"
code=$(start setup.exe /s "$@")
qm_machine_state "$states/installed"
echo "=== the installation: setup.exe /s $* (exit code $code) ==="
added=$(qm_state_changes "$states/before" "$states/installed" | grep -Ev "$explained" || true)
echo "${added:-(nothing)}"
if [ "$code" != 0 ] && [ "$code" != 3010 ]; then exit 2; fi

# The uninstall entries the installation wrote, and the command line of the one
# named after the product (the other one carries the product code).
uninstall=
for root_key in 'HKLM' 'HKCU'; do
  while IFS= read -r key; do
    line=$(wine reg query "$key" /v UninstallString /reg:32 2>/dev/null | tr -d '\r' |
           sed -n 's/^ *UninstallString *REG_[A-Z_]* *//p')
    [ -n "$line" ] && [ -z "$uninstall" ] && uninstall=$line
    case "$key" in *\\{*}) ;; *) [ -n "$line" ] && uninstall=$line ;; esac
  done < <(grep -E "^\+ reg: ${root_key}32 \[[^]]*\\\\Uninstall\\\\[^]\\\\]*\]$" <<<"$added" |
           sed 's/^+ reg: [A-Z]*32 \[\(.*\)\]$/\1/')
done
if [ -z "$uninstall" ]; then
  echo "no uninstall entry was written"
  exit 2
fi
# "C:\path with spaces\setup.exe" ARGS: the program, then its arguments.
program=${uninstall#\"}
program=${program%%\"*}
arguments=${uninstall#\""$program"\"}
read -r -a extra <<<"$arguments"
code=$(start "$program" "${extra[@]}" /s)
# The files the removal could not delete while it ran go at the restart.
wineboot -r >/dev/null 2>&1 || true
qm_machine_state "$states/removed"
echo
echo "=== the removal: $uninstall /s (exit code $code), then a restart ==="
left=$(qm_state_changes "$states/before" "$states/removed" | grep -Ev "$explained" | grep -Ev "$qm_state_empty_parents" || true)
echo "${left:-(nothing left)}"
if [ "$code" != 0 ] && [ "$code" != 3010 ]; then exit 2; fi
[ -z "$left" ]
