# Feeds INPUT to PROBE on stdin and compares its stdout with EXPECTED.
execute_process(COMMAND ${PROBE} INPUT_FILE ${INPUT} OUTPUT_VARIABLE actual RESULT_VARIABLE rc)
file(READ ${EXPECTED} expected)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "urlprobe exited with ${rc}")
endif()
if(NOT actual STREQUAL expected)
  message(FATAL_ERROR "urlprobe output differs.\nExpected:\n${expected}\nActual:\n${actual}")
endif()
