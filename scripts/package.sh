#!/usr/bin/env bash
# Builds the Debian package of VIVOZI-Ravor (program, simulated sensor, panel
# file, logos, desktop entry, icon, manual pages, copyright file, changelog)
# in build-package/ and prints its path. scripts/lint-package.sh checks it.
# Install it with: sudo apt-get install ./build-package/vivozi-ravor_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh --packages-only

# Debian's build flags with all hardening (stack protector, fortified libc
# calls, relocations read-only and bound at start), as Debian builds its
# packages; without -g, since the package holds stripped programs.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CXXFLAGS_MAINT_STRIP=-g
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
      -DRAVOR_TESTS=OFF -DRAVOR_BENCH=OFF > /dev/null
cmake --build build-package -j"$(nproc)"
rm -f build-package/vivozi-ravor_*.deb
(cd build-package && cpack -G DEB > /dev/null)
ls "$PWD"/build-package/vivozi-ravor_*.deb
