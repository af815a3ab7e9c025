#!/usr/bin/env bash
# The tool chain as a vendor installs and uses it: both builds installed into one
# prefix with cmake --install, a new project made and built by the installed
# quillbuild with nothing but its source and an output folder, and the setup run
# under Wine.
source "$(dirname "$0")/lib.sh"

case "$1" in
  installed_new_project)
    prefix="$work/prefix"
    install_toolchain "$prefix"
    for f in bin/quillbuild share/quillmere/engine/setup.exe share/quillmere/engine/zyr.lib \
             share/quillmere/dialogs/standard/welcome.dfm share/doc/quillmere/source-format.md; do
      [ -f "$prefix/$f" ] || fail "installed: $f is missing"
    done
    version=$("$prefix/bin/quillbuild" --version)
    expect_contains "$version" "stub:            $prefix/share/quillmere/engine/setup.exe (32-bit engine" \
      "the installed quillbuild finds its stub"

    out=$(cd "$work" && "$prefix/bin/quillbuild" new demo && "$prefix/bin/quillbuild" demo/setup.qms -o out 2>&1) ||
      fail "new project did not build: $out"
    case "$out" in *warning*) fail "the new project builds with warnings: $out" ;; esac
    expect_contains "$out" "built out: setup.exe, setup.res (" "one line of summary"
    expect_eq "$(ls "$work/out" | tr '\n' ' ')" "data setup.exe setup.res zyr.lib " "what the build wrote"

    # The wizard of the new project walks forward unseen when the setup runs silent.
    run out /s '/l=C:\e2e-trace.txt'
    expect_eq "$rc" 0 "exit code of the new project's setup"
    expect_contains "$trace" "<Dialogs>" "its dialogs were preloaded"
    expect_contains "$trace" "</CompileScript>" "the engine's check accepted its script"
    installed=$(find "$WINEPREFIX/drive_c" -path "*/My Company/demo/sample.txt" 2>/dev/null | head -1)
    [ -n "$installed" ] || fail "the new project did not install its sample file"
    ;;
  signed_setup)
    # A signed setup: signed by the build with a certificate made here, it
    # verifies; so does the copy Apply Changes keeps in the installer cache, byte
    # for byte the same; one byte of its script changed after signing does not.
    command -v osslsigncode >/dev/null && command -v openssl >/dev/null ||
      { fail "osslsigncode and openssl are needed (scripts/install-deps.sh)"; finish; }
    keys="$work/keys"
    mkdir -p "$keys"
    password='Quill signing pass 4711'
    printf '%s\n' "$password" >"$keys/password.txt"
    chmod 600 "$keys/password.txt"
    openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Quillmere Test Signer" \
      -addext "extendedKeyUsage=codeSigning" -keyout "$keys/key.pem" -out "$keys/cert.pem" >/dev/null 2>&1 ||
      fail "no test certificate"
    openssl pkcs12 -export -inkey "$keys/key.pem" -in "$keys/cert.pem" -out "$keys/cert.p12" \
      -passout "file:$keys/password.txt" >/dev/null 2>&1 || fail "no PKCS#12 file"
    verify() { osslsigncode verify -CAfile "$keys/cert.pem" -in "$1" >/dev/null 2>&1; }

    (cd "$work" && "$QM_BUILDER" -q new signed) || fail "new project"
    out=$("$QM_BUILDER" "$work/signed/setup.qms" -o "$work/signed-out" --stub "$QM_BIN/setup.exe" \
      --zyr "$QM_BIN/zyr.lib" --sign "$keys/cert.p12" --sign-password-file "$keys/password.txt" 2>&1) ||
      fail "signed build: $out"
    case "$out" in *"$password"*) fail "the password reached the builder's output" ;; esac
    verify "$work/signed-out/setup.exe" || fail "the signed setup does not verify"

    out=$("$QM_BUILDER" "$work/signed/setup.qms" -o "$work/signed-pem" --stub "$QM_BIN/setup.exe" \
      --zyr "$QM_BIN/zyr.lib" --sign "$keys/cert.pem" --sign-key "$keys/key.pem" -q 2>&1) || fail "PEM build: $out"
    verify "$work/signed-pem/setup.exe" || fail "the setup signed with a PEM certificate and key does not verify"

    cp "$work/signed-out/setup.exe" "$work/tampered.exe"
    # The script follows the program: the last "Apply Changes" is the script's.
    at=$(grep -boa 'Apply Changes' "$work/tampered.exe" | tail -1 | cut -d: -f1)
    printf 'a' | dd of="$work/tampered.exe" bs=1 seek="$at" conv=notrunc 2>/dev/null
    cmp -s "$work/tampered.exe" "$work/signed-out/setup.exe" && fail "the byte was not changed"
    verify "$work/tampered.exe" && fail "a setup changed after signing verifies"

    # Installed: the engine reads its script behind the signature, and the
    # installer cache keeps the signed file.
    run signed-out /s
    expect_eq "$rc" 0 "exit code of the signed setup"
    revision=$(sed -n 's/^revision code *= *//p' "$work/signed/setup.qms" | tr -d '\r')
    cached="$WINEPREFIX/drive_c/ProgramData/$revision/setup.exe"
    [ -f "$cached" ] || fail "no cached setup at $cached"
    cmp -s "$cached" "$work/signed-out/setup.exe" || fail "the cached setup is not the signed file"
    verify "$cached" || fail "the cached setup does not verify"
    ;;
  *)
    echo "unknown case $1" >&2
    exit 2
    ;;
esac
finish
