#!/usr/bin/env bash
# Installs what the peer benchmark needs on top of tools/install-deps.sh: lilv (headers for the
# bench, lv2ls/lv2info to look around) and the x42 plug-in bundles that hold the peer compressor.
# Idempotent and non-interactive.
set -euo pipefail

bash "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/install-deps.sh" liblilv-dev lilv-utils x42-plugins
