#!/usr/bin/env bash
# Builds the fuzz targets (tests/fuzz/) in the sanitizer build, build-asan/
# (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer), then
# runs each for a fixed time from its seeds, which the target writes with the
# program's own writers; as many run side by side as the machine has cores
# (OVALIS_FUZZ_JOBS, .ci/run: two a core),
# each for its full time. A crash, a broken rule, a hang or a run past its
# memory limit fails the run; the input that did it is left in
# build-asan/findings/.
#   scripts/fuzz.sh                  every target, 20 s each (CI runs 10 s each)
#   scripts/fuzz.sh 600              every target, ten minutes each
#   scripts/fuzz.sh 3600 records     one target for an hour
# The corpus each run grows is kept in build-asan/corpus/NAME for the next run.
# Needs what scripts/setup.sh installs (clang, libclang-rt-14-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer-options.sh
source scripts/stages.sh
seconds=${1:-20}
shift || true
# OVALIS_FUZZ_JOBS: how many targets run side by side (default one a core).
jobs=${OVALIS_FUZZ_JOBS:-$(nproc)}

stage_begin "fuzz targets: build in build-asan"
configure_asan
cmake --build build-asan --parallel "$jobs" --target fuzz_targets
stage_end

targets=("$@")
if ((${#targets[@]} == 0)); then
  for exe in build-asan/tests/fuzz/fuzz_*; do
    [[ -x $exe && -f $exe ]] && targets+=("${exe##*/fuzz_}")
  done
fi

# One target's run; its log is printed only when it fails.
# Leaks are checked at the end of each run, not after every input: Qt keeps
# caches that grow while the windows work, which are not leaks.
fuzz_one() { # name
  local name=$1
  local exe=build-asan/tests/fuzz/fuzz_$name
  local corpus=build-asan/corpus/$name
  local log=build-asan/fuzz-$name.log
  mkdir -p "$corpus"
  "$exe" --seeds "$corpus" >"$log" 2>&1
  local status=0
  "$exe" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
    -detect_leaks=0 -print_final_stats=1 -artifact_prefix=build-asan/findings/"$name"- \
    >>"$log" 2>&1 || status=$?
  if ((status == 0)); then
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz_$name: ${runs:-?} runs in ${seconds} s, no finding"
  else
    tail -60 "$log"
    # A process killed from outside (the memory killer, say) leaves no report
    # of its own: its status is all there is to go on.
    local how="exit status $status"
    ((status > 128)) && how+=", signal $((status - 128))"
    echo "fuzz_$name: FAILED, $how (input in build-asan/findings/)"
    return 1
  fi
}

stage_begin "fuzz targets: ${#targets[@]} × ${seconds} s, $jobs at a time"
mkdir -p build-asan/findings
failed=0
running=0
for name in "${targets[@]}"; do
  if ((running == jobs)); then
    wait -n || failed=$((failed + 1))
    running=$((running - 1))
  fi
  fuzz_one "$name" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || failed=$((failed + 1))
  running=$((running - 1))
done
stage_end
echo "fuzz: $((${#targets[@]} - failed)) passed, $failed failed"
((failed == 0))
