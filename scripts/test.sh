#!/usr/bin/env bash
# Installs what is missing, builds every kind of build and runs every test:
#   host   portable core, builder and their unit tests under ASan/UBSan
#   win32  the engine, zyr.lib and the Windows tests, run under Wine (with Xvfb)
#   fuzz   each libFuzzer target for a short run over its seed corpus
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

cmake --preset host >/dev/null
cmake --build --preset host
ctest --preset host

cmake --preset win32 -DQM_HOST_BUILD_DIR="$root/build/host" >/dev/null
cmake --build --preset win32
source scripts/wine-env.sh
qm_wine_up
trap qm_wine_down EXIT
ctest --preset win32

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
bash scripts/fuzz-smoke.sh "$root/build/fuzz"
echo "All tests passed."
