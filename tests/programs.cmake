# Tests of the command-line programs (run as child processes), of their shared
# operand and text-file helper, and of the shipped examples.
add_executable(test_programs_cli ${CMAKE_CURRENT_SOURCE_DIR}/programs/test_cli.cpp)
target_include_directories(test_programs_cli PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/programs)
target_compile_definitions(test_programs_cli PRIVATE EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
target_link_libraries(test_programs_cli PRIVATE sphtrans_cli GTest::gtest_main
                      sphtrans_strict_fp sphtrans_warnings)
gtest_discover_tests(test_programs_cli DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# globefilter on the library with fault injection (SPHTRANS_FAIL_ACQUISITION=k),
# for the message of a convolution that cannot get its resources.
add_executable(globefilter_faults ${PROJECT_SOURCE_DIR}/programs/globefilter.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/programs/fail_acquisition.cpp)
target_link_libraries(globefilter_faults PRIVATE sphtrans_faults sphtrans_cli sphtrans_strict_fp
                      sphtrans_warnings)

add_executable(test_programs ${CMAKE_CURRENT_SOURCE_DIR}/programs/test_programs.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/programs/test_output_paths.cpp)
target_include_directories(test_programs PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/programs)
# Where the tests find the programs (tests/programs/harness.hpp names them).
set(sphtrans_program_paths LEGENDREBENCH="$<TARGET_FILE:legendrebench>"
    TABLESYNTH="$<TARGET_FILE:tablesynth>" GLOBEFILTER="$<TARGET_FILE:globefilter>")
target_compile_definitions(test_programs PRIVATE ${sphtrans_program_paths}
  GLOBEFILTER_FAULTS="$<TARGET_FILE:globefilter_faults>"
  MAKE_EXAMPLES="$<TARGET_FILE:make_examples>"
  EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
target_link_libraries(test_programs PRIVATE GTest::gtest_main sphtrans_strict_fp sphtrans_warnings)
# GCC 12's <regex> trips its own maybe-uninitialized warning at -O3.
target_compile_options(test_programs PRIVATE -Wno-maybe-uninitialized)
add_dependencies(test_programs legendrebench tablesynth globefilter globefilter_faults
                 make_examples)
gtest_discover_tests(test_programs DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# The valid bandwidth range and address-space sweeps of the three programs.
add_executable(test_limits ${CMAKE_CURRENT_SOURCE_DIR}/programs/test_limits.cpp)
target_include_directories(test_limits PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/programs)
target_compile_definitions(test_limits PRIVATE ${sphtrans_program_paths})
# sphtrans for its header only: the valid bandwidth range.
target_link_libraries(test_limits PRIVATE sphtrans GTest::gtest_main sphtrans_strict_fp
                      sphtrans_warnings)
target_compile_options(test_limits PRIVATE -Wno-maybe-uninitialized)
add_dependencies(test_limits legendrebench tablesynth globefilter)
gtest_discover_tests(test_limits DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)

# The programs' number output against snprintf, value by value and file by file.
add_executable(test_text_output ${CMAKE_CURRENT_SOURCE_DIR}/programs/test_text_output.cpp)
target_include_directories(test_text_output PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/programs)
target_link_libraries(test_text_output PRIVATE sphtrans_cli GTest::gtest_main sphtrans_strict_fp
                      sphtrans_warnings)
gtest_discover_tests(test_text_output DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
