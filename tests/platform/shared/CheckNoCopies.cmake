# Fails when one of LIBRARIES defines a non-inline function or a variable in one of NAMESPACES
# (a regular-expression alternative such as "rtl|rtti"): that would be a second copy beside the
# platform library's own.
cmake_policy(SET CMP0007 NEW)
foreach(lib ${LIBRARIES})
  execute_process(COMMAND ${NM} -D -C --defined-only ${lib} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${lib}")
  endif()
  # Line by line: one pattern over the whole text backtracks along every line, for many seconds.
  string(REPLACE "\n" ";" copies "${symbols}")
  list(FILTER copies INCLUDE REGEX " [TDBR] (${NAMESPACES})::")
  if(copies)
    list(JOIN copies "\n" text)
    message(FATAL_ERROR "${lib} carries its own copy of:\n${text}")
  endif()
endforeach()
