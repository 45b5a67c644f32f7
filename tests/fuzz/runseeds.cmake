cmake_minimum_required(VERSION 3.25)
# Runs a libFuzzer-built fuzz target over its own seeds once, as the test that
# keeps each target and its seeds working between fuzz runs.
#   cmake -DTARGET=<fuzz_NAME> -DSEEDS=<scratch folder> -P runseeds.cmake
file(REMOVE_RECURSE ${SEEDS})
execute_process(COMMAND ${TARGET} --seeds ${SEEDS} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TARGET} could not write its seeds: ${result}")
endif()
file(GLOB seeds ${SEEDS}/*)
if(NOT seeds)
  message(FATAL_ERROR "${TARGET} wrote no seeds")
endif()
# Given files rather than a folder, libFuzzer runs each once and stops.
execute_process(COMMAND ${TARGET} ${seeds} RESULT_VARIABLE result)
file(REMOVE_RECURSE ${SEEDS})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${TARGET} failed on its seeds: ${result}")
endif()
list(LENGTH seeds count)
message(STATUS "${count} inputs passed")
