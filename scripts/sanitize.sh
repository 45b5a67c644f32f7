#!/usr/bin/env bash
# Every test again, headless, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/; then the sound tests built with
# ThreadSanitizer in build-tsan/, since the mixer hands commands to the audio
# callback without locks. Any sanitizer report fails the run.
#   scripts/sanitize.sh          both runs
#   scripts/sanitize.sh asan     only the AddressSanitizer/UBSan run
#   scripts/sanitize.sh tsan     only the ThreadSanitizer run
# Needs what scripts/setup.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer-options.sh
what=${1:-all}
jobs=$(nproc)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

configure() { # folder, sanitizer flags
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_C_FLAGS="$2" -DCMAKE_CXX_FLAGS="$2" \
    -DCMAKE_EXE_LINKER_FLAGS="$2" -DCMAKE_SHARED_LINKER_FLAGS="$2" >/dev/null
}

if [[ $what == all || $what == asan ]]; then
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer: building every test in build-asan"
  configure build-asan "-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake --build build-asan --parallel "$jobs"
  echo "== AddressSanitizer + UndefinedBehaviorSanitizer: every test"
  (cd build-asan && ctest --output-on-failure --parallel "$jobs" --timeout 900)
fi

if [[ $what == all || $what == tsan ]]; then
  echo "== ThreadSanitizer: building the sound tests in build-tsan"
  configure build-tsan "-fsanitize=thread -fno-omit-frame-pointer"
  cmake --build build-tsan --parallel "$jobs" --target sound_tests
  echo "== ThreadSanitizer: the sound tests"
  (cd build-tsan && ctest --output-on-failure --parallel "$jobs" --timeout 900 -R '^(SoundLibrary|Mixer|ParamEq|I3dl2|Echo|EffectChain)')
fi
