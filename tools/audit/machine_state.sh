# Sourced: qm_machine_state FILE writes what a setup may change on the Windows
# side of $WINEPREFIX, one line per item, sorted, so that two states compare
# with diff: the files (with a digest of their content) and folders below C:\
# (Wine's own windows folder left out; the user's temporary folder included), the registry below
# HKLM\Software in both views, HKCU\Software and HKCU\Environment, the
# services and the file moves waiting for the next restart.

# Lines that change on every start of a program under Wine, whatever it does.
qm_state_noise='^reg: (HKLM|HKCU)(32|64) \[[^]]*\\(Wine|Microsoft\\Windows\\CurrentVersion\\Explorer|Microsoft\\Windows NT\\CurrentVersion\\(Fonts|FontSubstitutes|NetworkCards))(\\|\])'

# The keys above the products' cache registrations: the last removal of a
# product on the machine takes them once they are empty, also when another run
# left them empty before.
qm_state_empty_parents='^- reg: HK(LM|CU)(32|64) \[HKEY_[A-Z_]*\\Software\\(Wow6432Node\\)?Tavroluna(\\Quillmere(\\Ident\.Cache)?)?\]$'

qm_machine_state() {
  local out=$1 drive=$WINEPREFIX/drive_c
  {
    # Folders by name, files by name and content.
    (cd "$drive" && find . -path ./windows -prune -o -name '*-trace.txt' -prune -o \
       -name '*.reg.qmstate' -prune -o -type d -print) | sed 's|^|file: |'
    (cd "$drive" && find . -path ./windows -prune -o -name '*-trace.txt' -prune -o \
       -name '*.reg.qmstate' -prune -o ! -type d -print0 | xargs -0 -r md5sum 2>/dev/null) |
      sed 's|^\([0-9a-f]*\)  \(.*\)$|file: \2 \1|' || true
    local root view
    for root in 'HKLM\Software' 'HKCU\Software' 'HKCU\Environment'; do
      for view in 32 64; do
        [ "$root" = 'HKCU\Environment' ] && [ $view = 64 ] && continue
        rm -f "$drive/state.reg.qmstate"
        wine reg export "$root" 'C:\state.reg.qmstate' "/reg:$view" /y >/dev/null 2>&1 || true
        [ -f "$drive/state.reg.qmstate" ] || continue
        # One line per value, led by its key (continued hex lines joined).
        iconv -f UTF-16 -t UTF-8 "$drive/state.reg.qmstate" 2>/dev/null | tr -d '\r' | sed -e :a -e '/\\$/N; s/\\\n *//; ta' |
          awk -v tag="${root%%\\*}$view" '/^\[/ {key=$0; print "reg: " tag " " key; next}
                                          /^$/ || /^Windows Registry/ {next}
                                          {print "reg: " tag " " key " " $0}'
      done
    done
    rm -f "$drive/state.reg.qmstate"
    wine reg query 'HKLM\System\CurrentControlSet\Services' 2>/dev/null | tr -d '\r' |
      sed -n 's|^HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\|service: |p' || true
    wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null |
      tr -d '\r' | sed -n 's/^ *PendingFileRenameOperations *REG_MULTI_SZ *\(..*\)/pending: \1/p' || true
  } | { grep -Ev "$qm_state_noise" || true; } | LC_ALL=C sort >"$out"
}

# qm_state_changes BEFORE AFTER: the lines added (+) and removed (-).
qm_state_changes() {
  diff "$1" "$2" | grep -E '^[<>]' | sed 's/^>/+/; s/^</-/' || true
}
