#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmark need.
# Idempotent and non-interactive; both README commands call it. Extra package names given as
# arguments are installed the same way (tools/install-bench-deps.sh adds the benchmark's).
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  juce-modules-source dpf-source
  libcurl4-openssl-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
  libasound2-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
  xvfb xauth matchbox-window-manager x11-utils xsettingsd
  openssl
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
