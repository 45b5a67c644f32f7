#!/usr/bin/env bash
# Checks that every source file compiles on its own. The build compiles each
# target's files in batches (CMakeLists.txt), so a file that uses a name only
# an earlier file of its batch brought in (a header it did not include, a
# constant of the file before) builds there, and fails the day its batch is
# made up otherwise or the build is configured with OVALIS_UNITY_BUILD=OFF.
# Each batched file is compiled here alone, with its batch's own command and
# precompiled header, for syntax only: no code is made, so the whole check
# costs some two fifths of the build's CPU time, where compiling each file
# alone for real costs half as much again as the build. The first file of a
# batch is left out, as the build compiles it with nothing before it already.
# A file that fails is named, with the files before it in its batch, and fails
# the check.
#   scripts/check-alone.sh           the files of build/
#   scripts/check-alone.sh FOLDER    those of another build folder
# Needs the folder configured (scripts/setup.sh configures and builds build/);
# the precompiled headers are made here if they are not yet. .ci/run runs it
# at the lowest priority beside the first tests.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stages.sh
folder=${1:-build}
jobs=${OVALIS_ALONE_JOBS:-$(nproc)}
database=$folder/compile_commands.json
if [[ ! -f $database ]]; then
  echo "$database is not there: configure and build $folder first (scripts/setup.sh)" >&2
  exit 2
fi

stage_begin "every batched file compiled alone, syntax only"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CMake writes the database one key a line, each command a JSON string, in
# which only a backslash and a quote are escaped (the quoted paths of some
# definitions): undone here, the command is a shell command line again.
unescape() { sed -e 's/\\\(.\)/\1/g' <<<"$1"; }
jobs_list=()
directory='' command=''
while IFS= read -r line; do
  case $line in
    '  "directory": "'*) directory=${line#*: \"} directory=${directory%\",} ;;
    '  "command": "'*) command=${line#*: \"} command=$(unescape "${command%\",}") ;;
    '  "file": "'*)
      file=${line#*: \"} file=${file%\"*}
      [[ $file == */Unity/unity_*_cxx.cxx ]] || continue
      # The batch's command ends in its object and its batch file; a file of
      # the batch takes their place.
      alone=${command% -o * -c *}
      if [[ $alone == "$command" ]]; then
        echo "$file: its command does not end in -o OBJECT -c FILE; the check cannot read it" >&2
        exit 2
      fi
      before=()
      while IFS= read -r member; do
        if ((${#before[@]})); then
          jobs_list+=("$directory"$'\t'"$alone"$'\t'"$member"$'\t'"${before[*]##*/}")
        fi
        before+=("$member")
      done < <(sed -n 's/^#include "\(.*\)"$/\1/p' "$file")
      ;;
  esac
done <"$database"

if ((${#jobs_list[@]} == 0)); then
  echo "$folder compiles no file in a batch: each is compiled alone by the build itself"
  stage_end
  exit 0
fi

# The precompiled headers the batches are compiled with are made first, if
# they are not yet (a folder only configured) or no longer (a header changed):
# one out of date would fail every file of its targets.
mapfile -t headers < <(printf '%s\n' "${jobs_list[@]}" | grep -o -- '-include-pch -Xclang [^ ]*' | sed 's/.* //' | sort -u)
if ((${#headers[@]})); then
  if ! made=$(cmake --build "$folder" --target "${headers[@]#"$(cd "$folder" && pwd)"/}" 2>&1); then
    echo "$made"
    echo "The precompiled headers of $folder could not be made"
    exit 2
  fi
fi

# One file's compile; its output is kept for the report.
check_one() { # index
  local directory alone member before
  IFS=$'\t' read -r directory alone member before <<<"${jobs_list[$1]}"
  local log=$work/$1.log
  if (cd "$directory" && eval "set -- $alone" && "$@" -fsyntax-only "$member") >"$log" 2>&1; then
    [[ -s $log ]] && cat "$log"
    return 0
  fi
  cat "$log"
  echo "${member#"$PWD"/}: does not compile on its own (in its batch it follows: $before)"
  echo "${member#"$PWD"/}" >>"$work/failed"
  return 1
}

running=0
for index in "${!jobs_list[@]}"; do
  if ((running == jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
  check_one "$index" &
  running=$((running + 1))
done
wait

# The CPU time the compiles took, so the check's cost beside other work shows.
times >"$work/times"
cpu=$(sed -n 2p "$work/times" | awk '{ split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%d", u[1] * 60 + u[2] + s[1] * 60 + s[2] }')
if [[ -f $work/failed ]]; then
  echo "Files that compile only beside the files before them in their batch:"
  sed 's/^/  /' "$work/failed"
  exit 1
fi
stage_end "${#jobs_list[@]} files, $cpu s of CPU"
