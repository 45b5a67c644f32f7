#!/usr/bin/env bash
# Every test again, headless, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (the build scripts/fuzz.sh runs
# its fuzzers from); then the sound tests built with ThreadSanitizer in
# build-tsan/, since the mixer hands commands to the audio callback without
# locks. Any sanitizer report fails the run.
#   scripts/sanitize.sh          both runs
#   scripts/sanitize.sh asan     only the AddressSanitizer/UBSan run
#   scripts/sanitize.sh tsan     only the ThreadSanitizer run
# Needs what scripts/setup.sh installs; reuses build/'s content when it is
# there.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer-options.sh
source scripts/stages.sh
what=${1:-all}
jobs=$(nproc)

if [[ $what == all || $what == asan ]]; then
  stage_begin "AddressSanitizer + UBSan: build (every test and fuzz target) in build-asan"
  configure_asan
  cmake --build build-asan --parallel "$jobs"
  stage_end
  stage_begin "AddressSanitizer + UBSan: every test"
  (cd build-asan && ctest --output-on-failure --parallel "$(test_jobs)" --timeout 900)
  stage_end
fi

if [[ $what == all || $what == tsan ]]; then
  stage_begin "ThreadSanitizer: build the sound tests in build-tsan"
  flags="-fsanitize=thread -fno-omit-frame-pointer"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
    -DOVALIS_BENCHMARKS=OFF >/dev/null
  cmake --build build-tsan --parallel "$jobs" --target sound_tests
  stage_end
  stage_begin "ThreadSanitizer: the sound tests"
  (cd build-tsan && ctest --output-on-failure --parallel "$jobs" --timeout 900 -R '^(SoundLibrary|SoundServer|WatchedPool|Mixer|ParamEq|I3dl2|Echo|EffectChain)')
  stage_end
fi
