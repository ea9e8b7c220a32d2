# Preprocesses one layer probe (cmake/layer-probes/) with a layer's include path and passes only when the
# compiler rejects exactly the header the layer may not include; the probe's allowed header must be found.
# Without FORBIDDEN every header the probe names must be in reach.
# -DCOMPILER=... -DINCLUDES=<dir|dir|...> -DPROBE=<file> [-DFORBIDDEN=<header>]
string(REPLACE "|" ";" dirs "${INCLUDES}")
# Preprocessing is enough: a header out of reach is a missing file.
set(args -std=c++20 -E -fPIC)
foreach(dir IN LISTS dirs)
  if(dir)
    list(APPEND args -I${dir})
  endif()
endforeach()
execute_process(COMMAND ${COMPILER} ${args} ${PROBE} RESULT_VARIABLE status ERROR_VARIABLE errors
                OUTPUT_QUIET)
if(NOT FORBIDDEN)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROBE} reaches a header out of its layer:\n${errors}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "${PROBE} preprocessed: the layer can include ${FORBIDDEN}")
endif()
string(REGEX MATCHALL "fatal error: [^\n]*" fatal "${errors}")
if(NOT fatal MATCHES "fatal error: ${FORBIDDEN}: No such file or directory")
  message(FATAL_ERROR "${PROBE} failed for another reason than ${FORBIDDEN}:\n${errors}")
endif()
message(STATUS "${FORBIDDEN} is out of the layer's reach")
