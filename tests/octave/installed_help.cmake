# The plug-ins as installed: `cmake --install` of the matlab component into a
# fresh prefix, then gateway_help in Octave on the installed folder alone.
#   cmake -DBUILD=dir -DPREFIX=dir -DFOLDER=relative/dir -DOCTAVE=octave-cli
#         -DTESTS=tests/octave -P installed_help.cmake
if(IS_ABSOLUTE "${FOLDER}")
  message(FATAL_ERROR "the plug-ins install to ${FOLDER}, outside any prefix: not tested")
endif()
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} --component matlab
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install of the matlab component failed")
endif()
set(installed ${PREFIX}/${FOLDER})
foreach(file IN ITEMS synthgate.mex synthgate.m analysisgate.mex analysisgate.m)
  if(NOT EXISTS ${installed}/${file})
    message(FATAL_ERROR "${file} is not installed in ${installed}")
  endif()
endforeach()
execute_process(COMMAND ${OCTAVE} --no-gui --no-history --norc -q --eval
                        "addpath('${installed}'); addpath('${TESTS}'); gateway_help('${installed}')"
                RESULT_VARIABLE status)
file(REMOVE_RECURSE ${PREFIX})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gateway_help failed on the installed plug-ins in ${installed}")
endif()
