#!/usr/bin/env bash
# Renders docs/screenshots/*.png from the program's real windows, offscreen,
# and the remote page in headless chromium.
#   scripts/render-screenshots.sh [BUILD_DIR]     (default: build)
# Configures BUILD_DIR when it is new, builds the renderer and runs it. The
# pictures depend on the installed fonts (fonts-dejavu-core, see install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -DLPT_BUILD_BENCH=ON
elif grep -q '^LPT_BUILD_BENCH:BOOL=OFF' "$build_dir/CMakeCache.txt"; then
  # The renderer is built with the benchmarks.
  cmake -S . -B "$build_dir" -DLPT_BUILD_BENCH=ON
fi
cmake --build "$build_dir" --target render_screenshots remote_harness -j"$(nproc)"

# Every generator puts programs into BUILD_DIR/bin.
QT_QPA_PLATFORM=offscreen "$build_dir/bin/render_screenshots" docs/screenshots
# The remote page, in headless chromium over the real server (tests/remote).
LPT_BUILD_DIR="$build_dir" LPT_SCREENSHOT_DIR=docs/screenshots /usr/bin/python3 -W ignore tests/remote/test_page.py \
  PageTest.test_view_then_control_start_and_stop
