#!/usr/bin/env bash
# Installs what building and running need (not the test-only tools), builds
# into build/ and starts the program.
# Arguments are passed to the program (for example a project file).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh run
cmake -S . -B build -DLPT_BUILD_TESTS=OFF -DLPT_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)"
exec build/bin/lpt-channels "$@"
