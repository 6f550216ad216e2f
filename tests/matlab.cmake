# Tests of the MATLAB plug-ins. The gateways' traffic with their host (what
# each error path allocates and frees, which plans run where) is a GoogleTest
# against a MEX stand-in layer and needs no host; the calls from MATLAB's side
# (messages, shapes, values, leaks) run the built .mex files in octave-cli.

# ---- the gateway sources against the stand-in layer -------------------------
set(mexstub_dir ${CMAKE_CURRENT_LIST_DIR}/mexstub)
set(mexstub_gateway_objects)
foreach(gateway IN ITEMS synthgate analysisgate)
  # Both define mexFunction and mexVersion: renamed here to live in one test.
  add_library(mexstub_${gateway} OBJECT ${PROJECT_SOURCE_DIR}/matlab/${gateway}.cpp)
  target_compile_definitions(mexstub_${gateway} PRIVATE
    mexFunction=${gateway}_mexFunction mexVersion=${gateway}_mexVersion)
  target_include_directories(mexstub_${gateway} BEFORE PRIVATE ${mexstub_dir} ${PROJECT_SOURCE_DIR}/lib)
  target_link_libraries(mexstub_${gateway} PRIVATE sphtrans sphtrans_strict_fp sphtrans_warnings)
  list(APPEND mexstub_gateway_objects $<TARGET_OBJECTS:mexstub_${gateway}>)
endforeach()
add_executable(test_gateway_alloc ${mexstub_dir}/test_gateway_alloc.cpp ${mexstub_dir}/mexstub.cpp
               ${mexstub_gateway_objects})
target_include_directories(test_gateway_alloc PRIVATE ${mexstub_dir})
target_link_libraries(test_gateway_alloc PRIVATE sphtrans GTest::gtest_main sphtrans_strict_fp
                      sphtrans_warnings)
# FFTW's plan calls go through the layer's logging wrappers.
target_link_options(test_gateway_alloc PRIVATE
  -Wl,--wrap=fftw_plan_r2r_1d -Wl,--wrap=fftw_plan_guru_split_dft -Wl,--wrap=fftw_destroy_plan
  -Wl,--wrap=fftw_execute_r2r -Wl,--wrap=fftw_execute_split_dft)
gtest_discover_tests(test_gateway_alloc DISCOVERY_TIMEOUT 60)

# ---- the plug-ins in Octave ---------------------------------------------------
if(TARGET synthgate AND TARGET analysisgate AND SPHTRANS_OCTAVE_CLI)
  add_executable(gateway_direct ${CMAKE_CURRENT_LIST_DIR}/octave/gateway_direct.cpp)
  target_include_directories(gateway_direct PRIVATE ${PROJECT_SOURCE_DIR}/lib)
  target_link_libraries(gateway_direct PRIVATE sphtrans sphtrans_strict_fp sphtrans_warnings)

  set(octave_run ${SPHTRANS_OCTAVE_CLI} --no-gui --no-history --norc -q --eval)
  set(octave_paths
    "addpath('$<TARGET_FILE_DIR:synthgate>'); addpath('${CMAKE_CURRENT_LIST_DIR}/octave');")
  add_test(NAME octave_gateway_checks COMMAND ${octave_run} "${octave_paths} gateway_checks()")
  add_test(NAME octave_gateway_values
           COMMAND ${octave_run} "${octave_paths} gateway_values('$<TARGET_FILE:gateway_direct>')")
  add_test(NAME octave_gateway_leaks COMMAND ${octave_run} "${octave_paths} gateway_leaks()")
  # The help files beside the plug-ins, in the build tree and installed.
  add_test(NAME octave_gateway_help
           COMMAND ${octave_run} "${octave_paths} gateway_help('$<TARGET_FILE_DIR:synthgate>')")
  add_test(NAME octave_gateway_help_installed
           COMMAND ${CMAKE_COMMAND} -DBUILD=${PROJECT_BINARY_DIR}
                   -DPREFIX=${CMAKE_CURRENT_BINARY_DIR}/installed_matlab
                   -DFOLDER=${SPHTRANS_MATLAB_INSTALL_DIR} -DOCTAVE=${SPHTRANS_OCTAVE_CLI}
                   -DTESTS=${CMAKE_CURRENT_LIST_DIR}/octave
                   -P ${CMAKE_CURRENT_LIST_DIR}/octave/installed_help.cmake)

  # A test-only MEX that caps the Octave process's address space, for the
  # plug-ins called short of memory.
  sphtrans_mkoctfile_var(INCFLAGS aslimit_incflags)
  sphtrans_mkoctfile_var(LDFLAGS aslimit_ldflags)
  add_library(aslimit MODULE ${CMAKE_CURRENT_LIST_DIR}/octave/aslimit.cpp)
  set_target_properties(aslimit PROPERTIES PREFIX "" SUFFIX ".mex")
  target_compile_options(aslimit PRIVATE ${aslimit_incflags})
  target_link_options(aslimit PRIVATE ${aslimit_ldflags})
  target_link_libraries(aslimit PRIVATE sphtrans_warnings)
  add_test(NAME octave_gateway_memory
           COMMAND ${octave_run} "${octave_paths} addpath('$<TARGET_FILE_DIR:aslimit>'); \
gateway_memory('$<TARGET_FILE_DIR:synthgate>')")
  set_tests_properties(octave_gateway_checks octave_gateway_values octave_gateway_leaks
                       octave_gateway_memory octave_gateway_help octave_gateway_help_installed
                       PROPERTIES TIMEOUT 120)
  foreach(gateway IN ITEMS synthgate analysisgate)
    add_test(NAME ${gateway}_exports
             COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DREADELF=${CMAKE_READELF}
                     -DPLUGIN=$<TARGET_FILE:${gateway}> -P ${CMAKE_CURRENT_LIST_DIR}/octave/check_exports.cmake)
  endforeach()
endif()
