#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need. Safe to run again:
# it asks apt only for what is missing.
set -euo pipefail
packages=(g++ cmake make pkg-config qt6-base-dev libqscintilla2-qt6-dev libgl1-mesa-dev
          libgtest-dev libgmock-dev libbenchmark-dev fonts-noto-cjk xvfb xauth poppler-utils
          qt6-translations-l10n openbox xdotool x11-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
