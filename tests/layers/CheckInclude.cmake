# Compiles a unit that includes HEADER with the folders INCLUDES and nothing else on the path.
# EXPECTED found: it compiles; missing: it fails because HEADER is not found, and for no other
# reason.
# -DCXX=<compiler> -DINCLUDES=<folders> -DHEADER=<path as included> -DEXPECTED=found|missing
# -DWORK_DIR=<scratch>
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/Unit.cpp "#include \"${HEADER}\"\n")
set(flags "")
foreach(folder ${INCLUDES})
  list(APPEND flags -I${folder})
endforeach()
execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only ${flags} ${WORK_DIR}/Unit.cpp
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXPECTED STREQUAL "found")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} does not compile with ${INCLUDES}:\n${out}${err}")
  endif()
else()
  if(rc EQUAL 0)
    message(FATAL_ERROR "${HEADER} was found with ${INCLUDES}")
  endif()
  string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${HEADER}")
  if(NOT err MATCHES "${pattern}: No such file or directory|'${pattern}' file not found")
    message(FATAL_ERROR "${HEADER} failed for another reason than not being found:\n${out}${err}")
  endif()
endif()
