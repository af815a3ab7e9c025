#!/usr/bin/env bash
# Web media under Wine against a real web server (nginx, media_server.sh):
# downloads through both transports, a connection cut half-way and continued,
# credentials, a wrong digest, the cache following ALLUSERS (the engine's own
# services, driven by media_server_tests.exe); and "Extract 7Zip Archive" in a
# built setup with archives made by 7zz.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/media_server.sh"

revision="{5E2A7C10-0000-4000-8000-0000000000AA}"
docroot="$work/docroot"
cleanup() {
  media_server_down
  rm -rf "$work" "$WINEPREFIX/drive_c/media-test" "$WINEPREFIX/drive_c/qm-e2e-media"
  # The example's installer cache and registry key.
  find "$WINEPREFIX/drive_c" -maxdepth 4 -type d -name '{9D2A4C6E-1B3F-4A58-9C7D-2E4F6A8B0C15}' -exec rm -rf {} + 2>/dev/null
  wine reg delete 'HKLM\Software\Quillmere Samples\Web Media' /f >/dev/null 2>&1 || true
}
trap cleanup EXIT

# WEB1.7zip: WEB1\app.txt and WEB1\docs\readme.txt, password "pw" (names
# encrypted too); big/WEB1.7zip the same with 3 MB of noise beside them.
make_archives() {
  local payload="$work/payload"
  mkdir -p "$payload/WEB1/docs" "$docroot/web" "$docroot/big"
  printf 'the application\n' >"$payload/WEB1/app.txt"
  printf 'read me\n' >"$payload/WEB1/docs/readme.txt"
  (cd "$payload" && 7zz a -t7z -m0=lzma2 -mhe=on -ppw "$docroot/web/WEB1.7zip" WEB1 >/dev/null)
  head -c 3145728 /dev/urandom >"$payload/WEB1/noise.bin"
  (cd "$payload" && 7zz a -t7z -m0=lzma2 -mx=1 -mhe=on -ppw "$docroot/big/WEB1.7zip" WEB1 >/dev/null)
}

server_tests() {  # ARGS: runs media_server_tests.exe with the server's address and the archives' digests
  QM_MEDIA_URL=$media_url \
  QM_MEDIA_SHA256=$(sha256sum "$docroot/web/WEB1.7zip" | cut -d' ' -f1) \
  QM_MEDIA_BIG_SHA256=$(sha256sum "$docroot/big/WEB1.7zip" | cut -d' ' -f1) \
  QM_MEDIA_ARCHIVE=$(winepath -w "$docroot/big/WEB1.7zip" 2>/dev/null) \
    timeout 240 wine "$QM_BIN/media_server_tests.exe" --gtest_brief=1 "$@" </dev/null 2>&1 | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

case "$1" in
  server)
    make_archives
    media_server_up "$docroot"
    out=$(server_tests) || fail "media_server_tests: $out"
    expect_contains "$out" "PASSED" "media_server_tests ran"
    log=$(cat "$media_log")
    expect_contains "$log" "GET /big/WEB1.7zip range=[bytes=2952-] 206" "the partial archive continued from 2048 bytes before its end"
    expect_contains "$log" "GET /private/web/WEB1.7zip range=[-] 200" "the credentials reached the server"
    expect_contains "$log" "GET /missing/WEB1.7zip range=[-] 404" "the first URL was not found"
    ;;
  cut)
    make_archives
    media_server_up "$docroot"
    partial="$WINEPREFIX/drive_c/media-test/all/$revision/WEB1.7zip"
    # Without the system's URL download functions the HTTP client downloads.
    WINEDLLOVERRIDES="$WINEDLLOVERRIDES;urlmon=d" QM_MEDIA_CUT=1 \
      server_tests --gtest_filter='*ACutConnection*' >"$work/cut.out" &
    tester=$!
    for _ in $(seq 600); do
      size=$(stat -c %s "$partial" 2>/dev/null || echo 0)
      [ "$size" -gt 1048576 ] && break
      sleep 0.05
    done
    worker=$(media_server_worker)
    [ -n "$worker" ] && kill -9 "$worker"
    wait "$tester" || fail "the download after the cut: $(cat "$work/cut.out")"
    log=$(cat "$media_log")
    expect_contains "$log" "GET /slow/big/WEB1.7zip range=[bytes=" "the second pass asked for the rest"
    expect_contains "$(grep 'big/WEB1.7zip range=\[bytes=' "$media_log")" " 206 " "and the server sent the range"
    ;;
  extract)
    make_archives
    dest='C:\qm-e2e-media'
    mkdir -p "$WINEPREFIX/drive_c/qm-e2e-media"
    cp "$docroot/web/WEB1.7zip" "$WINEPREFIX/drive_c/qm-e2e-media/names.7z"
    (cd "$work/payload" && 7zz a -t7z -m0=lzma2 -psecret "$WINEPREFIX/drive_c/qm-e2e-media/data.7z" WEB1/app.txt >/dev/null)
    run_script extract <<SCRIPT
Set Variable: R1 |
Set Variable: R2 |
Set Variable: R3 |
Set Variable: R4 |
Set Variable: E1 |
Extract 7Zip Archive: $dest\names.7z | $dest\out\ | R1 | pw | TRUE | TRUE
CHECK: R1 | 0 | SUCCESS | 10
Does File/Folder Exist: E1 | $dest\out\WEB1\docs\readme.txt | TRUE
CHECK: E1 | 0 | TRUE | 11
Extract 7Zip Archive: $dest\names.7z | $dest\out2\ | R2 | wrong | TRUE | TRUE
CHECK: R2 | 0 | The archive cannot be opened: unsupported archive or incorrect password | 12
Extract 7Zip Archive: $dest\data.7z | $dest\out3\ | \$R3\$ | wrong | TRUE | TRUE
CHECK: R3 | 0 | The archive cannot be opened: unsupported archive or incorrect password | 13
Extract 7Zip Archive: $dest\missing.7z | $dest\out4\ | R4 | | TRUE | TRUE
CHECK: R4 | 0 | The archive file was not found | 14
SCRIPT
    expect_eq "$(cat "$WINEPREFIX/drive_c/qm-e2e-media/out/WEB1/app.txt")" "the application" "the extracted file"
    ;;
  layout2 | layout2_tampered | layout2_local)
    # The example: the program group downloaded from the server, the guide from
    # the offline media, both installed by the native engine from the cache.
    "$QM_BUILDER" "$e2e_dir/../../examples/web-media/setup.qms" -o "$work/wm" \
      --stub "$QM_BIN/setup.exe" --zyr "$QM_BIN/zyr.lib" >/dev/null
    mkdir -p "$docroot"
    cp "$work/wm/web/PROGRAM.7zip" "$docroot/"
    # An archive the setup was not built with, in place of the right one.
    [ "$1" = layout2_tampered ] && head -c 4096 /dev/urandom >"$docroot/PROGRAM.7zip"
    # The archive beside the setup, and no server where the URL points.
    [ "$1" = layout2_local ] && cp "$work/wm/web/PROGRAM.7zip" "$work/wm/" && rm "$docroot/PROGRAM.7zip"
    # A file of the offline media whose name the ANSI code page cannot hold.
    printf 'wide\n' >"$work/wm/data/OFFLINE/docs/1/日本.txt"
    media_server_up "$docroot"
    installed="$WINEPREFIX/drive_c/qm-e2e-media/installed"
    run wm /s "MEDIASERVER=$media_url" 'TARGETDIR=C:\qm-e2e-media\installed\' '/l=C:\e2e-trace.txt'
    cache=$(find "$WINEPREFIX/drive_c" -type d -name '{9D2A4C6E-1B3F-4A58-9C7D-2E4F6A8B0C15}' 2>/dev/null | head -n 1)
    # Every check below looks into the cache: without it they would pass for nothing.
    [ -n "$cache" ] || fail "no installer cache folder"
    if [ "$1" != layout2_tampered ]; then
      expect_eq "$rc" 0 "exit code of the example"
      expect_eq "$(tr -d '\r' <"$installed/about.txt" 2>/dev/null)" \
        "The program of the web media sample, downloaded when the setup ran." "the downloaded program file"
      expect_eq "$(tr -d '\r' <"$installed/Docs/guide.txt" 2>/dev/null)" \
        "The guide of the web media sample, shipped beside the setup." "the offline guide"
      if [ "$1" = layout2 ]; then
        expect_contains "$(cat "$media_log")" "GET /PROGRAM.7zip range=[-] 200" "the archive was downloaded"
      else
        expect_eq "$(cat "$media_log" 2>/dev/null || true)" "" "nothing was downloaded"
        [ -f "$work/wm/PROGRAM.7zip" ] || fail "the archive beside the setup was deleted"
      fi
      [ -f "$cache/OFFLINE/docs/1/日本.txt" ] || fail "the offline file with a wide name was not copied"
      [ -f "$cache/PROGRAM/{9D2A4C6E-1B3F-4A58-9C7D-2E4F6A8B0C15}" ] || fail "no completion marker in $cache/PROGRAM"
      [ -f "$cache/OFFLINE/{9D2A4C6E-1B3F-4A58-9C7D-2E4F6A8B0C15}" ] || fail "no completion marker in $cache/OFFLINE"
      [ -e "$cache/PROGRAM.7zip" ] && fail "the downloaded archive was kept after its extraction"
    else
      expect_eq "$rc" 1603 "exit code of a setup whose archive does not match"
      [ -e "$installed/about.txt" ] && fail "a file of an archive that does not match was installed"
      [ -d "$cache/PROGRAM" ] && fail "a media folder was left after the failure"
      expect_eq "$(grep -c 'GET /PROGRAM.7zip' "$media_log")" 3 "downloads: three passes"
    fi
    expect_contains "$trace" "<Quillmere>" "the trace of the run"
    case "$trace" in *"sample media"*) fail "the archive's password reached the trace" ;; esac
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
