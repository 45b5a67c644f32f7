# Sourced by the sanitizer and fuzz scripts: how the sanitizers report.
# A report ends the process with a failure, and a leak counts unless it is one
# of the third-party ones listed in scripts/lsan-suppressions.txt; so does a
# thread report unless it is one of those in scripts/tsan-suppressions.txt.
_ovalis_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=0
export LSAN_OPTIONS=suppressions=$_ovalis_root/scripts/lsan-suppressions.txt:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$_ovalis_root/scripts/tsan-suppressions.txt
export QT_QPA_PLATFORM=offscreen

# The AddressSanitizer/UBSan build in build-asan/ serves both the tests and
# the fuzzers: built with clang and libFuzzer's coverage throughout, its fuzz
# targets are libFuzzer fuzzers and everything else is the usual tests, so the
# program is compiled once for both. -O1 keeps the sanitizers' reports exact
# and builds much faster than -O2; line tables are all a report's stack
# needs. The content comes from the first build (build/) when it has made it,
# and the benchmarks are left out.
configure_asan() {
  local flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  flags+=" -fsanitize=fuzzer-no-link"
  local content=()
  if [[ -f build/content/content.stamp ]]; then
    content=(-DOVALIS_CONTENT_FROM="$PWD/build")
  fi
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DOVALIS_FUZZ=ON -DOVALIS_BENCHMARKS=OFF "${content[@]}" >/dev/null
}
