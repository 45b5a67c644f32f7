#!/usr/bin/env bash
# Every test again, headless, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (the build scripts/fuzz.sh runs
# its fuzzers from); then the sound tests built with ThreadSanitizer in
# build-tsan/, since the mixer hands commands to the audio callback without
# locks. Any sanitizer report fails the run.
#   scripts/sanitize.sh          both runs
#   scripts/sanitize.sh asan     only the AddressSanitizer/UBSan run
#   scripts/sanitize.sh tsan     only the ThreadSanitizer run
#   scripts/sanitize.sh asan-build, asan-tests, tsan-build, tsan-tests
#                                one step of a run (.ci/run makes the builds
#                                beside other steps' tests)
# Needs what scripts/setup.sh installs; reuses build/'s content when it is
# there.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer-options.sh
source scripts/stages.sh
what=${1:-all}
jobs=$(nproc)

asan_build() {
  stage_begin "AddressSanitizer + UBSan: build (every test and fuzz target) in build-asan"
  configure_asan
  cmake --build build-asan --parallel "$jobs"
  stage_end
}

asan_tests() {
  # With OVALIS_FUZZ_FOLLOWS set (.ci/run), the fuzz stage that comes next
  # starts every fuzzer on its seeds, in this same build, and fails on any
  # seed that fails: the seed tests would run each seed twice.
  local name="every test" skip=()
  if [[ -n ${OVALIS_FUZZ_FOLLOWS:-} ]]; then
    name="every test but the seed runs, which the fuzz stage makes"
    skip=(--label-exclude '^fuzz$')
  fi
  stage_begin "AddressSanitizer + UBSan: $name"
  learn_test_times build-asan
  (cd build-asan && ctest --output-on-failure --parallel "$(test_jobs)" --timeout 900 "${skip[@]}")
  stage_end
}

tsan_build() {
  stage_begin "ThreadSanitizer: build the sound tests in build-tsan"
  local flags="-fsanitize=thread -fno-omit-frame-pointer"
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
    -DOVALIS_BENCHMARKS=OFF >/dev/null
  cmake --build build-tsan --parallel "$jobs" --target sound_tests
  stage_end
}

tsan_tests() {
  stage_begin "ThreadSanitizer: the sound tests"
  learn_test_times build-tsan
  (cd build-tsan && ctest --output-on-failure --parallel "$(test_jobs)" --timeout 900 -R '^(SoundLibrary|SoundServer|WatchedPool|Mixer|ParamEq|I3dl2|Echo|EffectChain)')
  stage_end
}

case $what in
  all) asan_build; asan_tests; tsan_build; tsan_tests ;;
  asan) asan_build; asan_tests ;;
  tsan) tsan_build; tsan_tests ;;
  asan-build) asan_build ;;
  asan-tests) asan_tests ;;
  tsan-build) tsan_build ;;
  tsan-tests) tsan_tests ;;
  *) echo "usage: scripts/sanitize.sh [all|asan|tsan|asan-build|asan-tests|tsan-build|tsan-tests]" >&2; exit 2 ;;
esac
