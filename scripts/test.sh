#!/usr/bin/env bash
# Sets up and builds, then runs every test headless.
#   scripts/test.sh           set-up, build and tests
#   scripts/test.sh --built   the tests alone, on a build made already
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stages.sh
[[ ${1:-} == --built ]] || scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
stage_begin "tests"
(cd build && ctest --output-on-failure --parallel "$(test_jobs)" --timeout 600)
stage_end
