# Sourced by the build and test scripts: each stage of a run says how long it
# took, and under .ci/run the times are gathered for the summary at its end,
# so a slow stage shows.
#   stage_begin NAME ... stage_end [NOTE]
# A NOTE follows the stage's time, such as the CPU time of a stage that ran
# beside another, whose own time says little of what it cost.
stage_begin() {
  _ovalis_stage=$1
  _ovalis_stage_start=$(date +%s)
  echo "== $_ovalis_stage"
}
stage_end() {
  local seconds=$(($(date +%s) - _ovalis_stage_start)) note=${1:+ ($1)}
  echo "-- $_ovalis_stage: $seconds s$note"
  if [[ -n ${OVALIS_STAGE_LOG:-} ]]; then
    printf '%6d s  %s\n' "$seconds" "$_ovalis_stage$note" >>"$OVALIS_STAGE_LOG"
  fi
}

# How many tests ctest runs side by side. Most of a run's time is tests that
# wait: on a program they started, a sound server they stop and start, a share
# they hold, a window manager; with one test a core, the cores stood idle two
# thirds of the time. Two a core fills most of that; more would mostly crowd
# the short tests, which do keep a core busy.
test_jobs() {
  echo $(($(nproc) * 2))
}

# ctest starts the tests it knows to take longest first, by the times the
# build folder kept of its last run, so that no long test starts last and
# runs on alone. A sanitizer's build folder that has not run its tests yet
# takes the times of the first build's run: the same tests, each slower by
# much the same factor.
#   learn_test_times FOLDER
learn_test_times() {
  local from=build/Testing/Temporary/CTestCostData.txt
  local to=$1/Testing/Temporary/CTestCostData.txt
  if [[ -f $from && ! -f $to ]]; then
    mkdir -p "$(dirname "$to")"
    cp "$from" "$to"
  fi
}
