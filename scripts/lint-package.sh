#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh) and checks it with lintian,
# Debian's package checker. Prints every tag lintian finds, the info tags
# too; exits non-zero on any error or warning.
set -euo pipefail
cd "$(dirname "$0")/.."
RAVOR_WITH_LINT_TOOLS=1 scripts/setup.sh --packages-only

deb="$(scripts/package.sh | tail -n 1)"
echo "lintian $(basename "$deb")"
lintian --fail-on error,warning --display-info "$deb"
echo "lintian: no errors, no warnings"
