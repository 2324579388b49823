#!/usr/bin/env bash
# Builds the Debian package of the tool set into build/ (vlm_VERSION_ARCH.deb)
# and lists what it holds. Configures and builds first, as scripts/build.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd build
cpack -G DEB
deb=$(ls -t vlm_*.deb | head -n 1)
echo "Package: build/$deb"
dpkg-deb --info "$deb"
if command -v lintian > /dev/null; then
  lintian --tag-display-limit 0 "$deb" || true
fi
