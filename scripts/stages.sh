# Sourced by the build and test scripts: each stage of a run says how long it
# took, and under .ci/run the times are gathered for the summary at its end,
# so a slow stage shows.
#   stage_begin NAME ... stage_end
stage_begin() {
  _ovalis_stage=$1
  _ovalis_stage_start=$(date +%s)
  echo "== $_ovalis_stage"
}
stage_end() {
  local seconds=$(($(date +%s) - _ovalis_stage_start))
  echo "-- $_ovalis_stage: $seconds s"
  if [[ -n ${OVALIS_STAGE_LOG:-} ]]; then
    printf '%6d s  %s\n' "$seconds" "$_ovalis_stage" >>"$OVALIS_STAGE_LOG"
  fi
}
