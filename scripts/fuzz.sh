#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz/) with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/, then runs
# each for a fixed time from its seeds, which the target writes with the
# program's own writers. A crash, a broken rule, a hang or a run past its
# memory limit fails the run; the input that did it is left in
# build-fuzz/findings/.
#   scripts/fuzz.sh                  every target, 20 s each (what CI runs)
#   scripts/fuzz.sh 600              every target, ten minutes each
#   scripts/fuzz.sh 3600 records     one target for an hour
# The corpus each run grows is kept in build-fuzz/corpus/NAME for the next run.
# Needs what scripts/setup.sh installs (clang, libclang-rt-14-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer-options.sh
seconds=${1:-20}
shift || true
jobs=$(nproc)

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
echo "== fuzz targets: building in build-fuzz"
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DOVALIS_FUZZ=ON \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-fuzz --parallel "$jobs" --target fuzz_targets

targets=("$@")
if ((${#targets[@]} == 0)); then
  for exe in build-fuzz/tests/fuzz/fuzz_*; do
    [[ -x $exe && -f $exe ]] && targets+=("${exe##*/fuzz_}")
  done
fi

# Leaks are checked at the end of each run, not after every input: Qt keeps
# caches that grow while the windows work, which are not leaks.
mkdir -p build-fuzz/findings
passed=0
failed=0
for name in "${targets[@]}"; do
  exe=build-fuzz/tests/fuzz/fuzz_$name
  corpus=build-fuzz/corpus/$name
  mkdir -p "$corpus"
  "$exe" --seeds "$corpus"
  log=build-fuzz/fuzz-$name.log
  echo "== fuzz_$name: ${seconds} s"
  if "$exe" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
      -detect_leaks=0 -print_final_stats=1 -artifact_prefix=build-fuzz/findings/"$name"- \
      >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$name: ${runs:-?} runs in ${seconds} s, no finding"
    passed=$((passed + 1))
  else
    tail -60 "$log"
    echo "fuzz_$name: FAILED (input in build-fuzz/findings/)"
    failed=$((failed + 1))
  fi
done
if [[ -n ${OVALIS_RUN_START:-} ]]; then
  echo "whole run: $(($(date +%s) - OVALIS_RUN_START)) s"
fi
echo "fuzz: $passed passed, $failed failed"
((failed == 0))
