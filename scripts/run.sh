#!/usr/bin/env bash
# Installs what is missing, builds TesvoV3 and starts it (arguments are passed to the program).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target TesvoV3
exec build/src/app/TesvoV3 "$@"
