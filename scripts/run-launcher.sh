#!/usr/bin/env bash
# Installs what is missing, builds the launcher TesMenu with TesvoV3 and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target TesMenu TesvoV3
exec build/src/launcher/TesMenu "$@"
