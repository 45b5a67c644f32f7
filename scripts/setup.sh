#!/usr/bin/env bash
# Installs what the build needs on a Debian 12 machine (only what is missing),
# then configures and builds into ./build. Used by run.sh and test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/stages.sh

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libsdl2-dev libasound2-dev
          libsndfile1-dev libsoxr-dev libebur128-dev libpulse-dev libcdio-dev libcdio-paranoia-dev libgtest-dev libgmock-dev
          libbenchmark-dev fonts-dejavu-core openssl clang libclang-rt-14-dev ccache lld
          libxcb1-dev
          # the tests start a private sound server to kill and start again, run
          # the desktop tests under a real window manager on an X server, and
          # mount a file system of their own whose reads can be made to hang
          pulseaudio openbox xvfb fuse3 libfuse3-dev)
stage_begin "set-up: packages"
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

stage_end

stage_begin "build"
# clang: it compiles this code about twice as fast as gcc, and the sanitizer
# builds use it too. Optimised as released, with line tables as the debug
# information: a crash's or a profiler's stack still names file and line, and
# the full variable information, which only a debugger reads, made every file
# slower to compile. For a debugger: cmake -DCMAKE_BUILD_TYPE=Debug.
# OVALIS_BENCHMARKS_APART=ON in the environment leaves the benchmarks to the
# target `benchmarks` (.ci/run makes them beside the tests).
flags="-O2 -gline-tables-only -DNDEBUG"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DOVALIS_BENCHMARKS_APART="${OVALIS_BENCHMARKS_APART:-OFF}" >/dev/null
cmake --build build --parallel "$(nproc)"
stage_end
