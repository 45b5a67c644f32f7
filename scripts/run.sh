#!/usr/bin/env bash
# Sets up and builds, then starts the main program from its program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/program/ovalis6 "$@"
