# Runs the golden-hash tests of two builds, A and B, in their printing mode and
# fails unless both run to the end and print the same, non-empty, table of
# hashes.
# Unlike the comparison with the recorded table, this holds on any platform.
foreach(program IN ITEMS A B)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env SPHTRANS_GOLDEN_PRINT=1 ${${program}}
                          --gtest_filter=*GoldenHashes*
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${${program}} failed (${rc}):\n${out}")
  endif()
  string(REGEX MATCHALL "    {\"[^\n]*" rows_${program} "${out}")
endforeach()
if(NOT rows_A)
  message(FATAL_ERROR "no hashes printed")
endif()
if(NOT rows_A STREQUAL rows_B)
  string(REPLACE ";" "\n" a "${rows_A}")
  string(REPLACE ";" "\n" b "${rows_B}")
  message(FATAL_ERROR "output bits differ:\n${a}\n---\n${b}")
endif()
list(LENGTH rows_A count)
message(STATUS "same output bits in all ${count} cases")
