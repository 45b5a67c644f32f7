#!/usr/bin/env bash
# Configures the project in batchmates/ into FOLDER with COMPILER and runs scripts/check-alone.sh on it:
# the check must fail, naming needsfirst.cpp and not alone.cpp.
#   checkalone_test.sh FOLDER COMPILER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
folder=$1 compiler=$2
# The check's stage is not one of the run's own.
unset OVALIS_STAGE_LOG
rm -rf "$folder"
cmake -S "$here/batchmates" -B "$folder" -G Ninja -DCMAKE_CXX_COMPILER="$compiler" >/dev/null
status=0
said=$("$here/../../scripts/check-alone.sh" "$folder" 2>&1) || status=$?
echo "$said"
if ((status != 1)); then
  echo "The check ended with status $status, where a file that needs its batch-mate fails it (1)"
  exit 1
fi
if ! grep -q 'needsfirst\.cpp: does not compile on its own (in its batch it follows: first\.cpp alone\.cpp)' <<<"$said"; then
  echo "The check did not name needsfirst.cpp and the files before it"
  exit 1
fi
if grep -q 'alone\.cpp: does not compile' <<<"$said"; then
  echo "The check named alone.cpp, which compiles on its own"
  exit 1
fi
