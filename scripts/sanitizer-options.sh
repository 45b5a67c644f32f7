# Sourced by the sanitizer and fuzz scripts: how the sanitizers report.
# A report ends the process with a failure, and a leak counts unless it is one
# of the third-party ones listed in scripts/lsan-suppressions.txt.
_ovalis_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=0
export LSAN_OPTIONS=suppressions=$_ovalis_root/scripts/lsan-suppressions.txt:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export QT_QPA_PLATFORM=offscreen
