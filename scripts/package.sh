#!/usr/bin/env bash
# Builds the Debian package of VIVOZI-Ravor (program, simulated sensor, panel
# file, logos, desktop entry, icon) in build-package/ and prints its path.
# Install it with: sudo apt-get install ./build-package/vivozi-ravor_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --packages-only

cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DRAVOR_TESTS=OFF -DRAVOR_BENCH=OFF > /dev/null
cmake --build build-package -j"$(nproc)"
(cd build-package && cpack -G DEB > /dev/null)
ls "$PWD"/build-package/vivozi-ravor_*.deb
