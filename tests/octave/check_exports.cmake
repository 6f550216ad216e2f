# A plug-in exports mexFunction and mexVersion and nothing else, and needs no
# shared FFTW: its own static copy must not bind to the host's.
#   cmake -DNM=nm -DREADELF=readelf -DPLUGIN=file.mex -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${PLUGIN}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${PLUGIN}")
endif()
string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${symbols}")
list(TRANSFORM names STRIP)
list(SORT names)
if(NOT names STREQUAL "mexFunction;mexVersion")
  message(FATAL_ERROR "${PLUGIN} exports [${names}], expected [mexFunction;mexVersion]")
endif()

execute_process(COMMAND ${READELF} -d ${PLUGIN} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${PLUGIN}")
endif()
if(dynamic MATCHES "NEEDED[^\n]*libfftw3")
  message(FATAL_ERROR "${PLUGIN} needs a shared FFTW")
endif()
