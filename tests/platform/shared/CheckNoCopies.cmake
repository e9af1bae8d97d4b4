# Fails when one of LIBRARIES defines a non-inline function or a variable in one of NAMESPACES
# (a regular-expression alternative such as "rtl|rtti"): that would be a second copy beside the
# platform library's own.
foreach(lib ${LIBRARIES})
  execute_process(COMMAND ${NM} -D -C --defined-only ${lib} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${lib}")
  endif()
  string(REGEX MATCHALL "[^\n]* [TDBR] (${NAMESPACES})::[^\n]*" copies "${symbols}")
  if(copies)
    list(JOIN copies "\n" text)
    message(FATAL_ERROR "${lib} carries its own copy of:\n${text}")
  endif()
endforeach()
