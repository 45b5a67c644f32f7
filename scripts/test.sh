#!/usr/bin/env bash
# Sets up and builds, then runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stages.sh
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
stage_begin "tests"
(cd build && ctest --output-on-failure --parallel "$(test_jobs)" --timeout 600)
stage_end
