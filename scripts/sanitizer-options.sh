# Sourced by the sanitizer and fuzz scripts: how the sanitizers report.
# A report ends the process with a failure, and a leak counts unless it is one
# of the third-party ones listed in scripts/lsan-suppressions.txt; so does a
# thread report unless it is one of those in scripts/tsan-suppressions.txt.
_ovalis_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# intercept_tls_get_addr=0: clang 14's sanitizer misreads the thread-local
# block list of this glibc (2.36) in some builds of a test program, depending
# only on how its libraries are laid out, and the leak check at exit then
# reads an address that is not there ("Tracer caught signal 11 ... DTLS 9 at
# 0x740") and fails a test that passed. That list matters only for the
# thread-local storage of libraries loaded at run time, and none of those the
# tests load (Qt's platform and image plugins) has any.
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=0:intercept_tls_get_addr=0
export LSAN_OPTIONS=suppressions=$_ovalis_root/scripts/lsan-suppressions.txt:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$_ovalis_root/scripts/tsan-suppressions.txt
export QT_QPA_PLATFORM=offscreen

# The AddressSanitizer/UBSan build in build-asan/ serves both the tests and
# the fuzzers: built with clang, and with libFuzzer's coverage in the code the
# fuzzers run (CMakeLists.txt adds it under OVALIS_FUZZ), its fuzz targets are
# libFuzzer fuzzers and everything else is the usual tests, so the program is
# compiled once for both. -O1 keeps the sanitizers' reports exact and builds
# much faster than -O2; line tables are all a report's stack needs. The
# content comes from the first build (build/) when it has made it, and the
# benchmarks are left out.
configure_asan() {
  local flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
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
