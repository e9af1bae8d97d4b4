# Builds the host project against the installed prefix and runs it.
# -DPREFIX=<install prefix> -DHOST_SOURCE=<project> -DWORK_DIR=<scratch> -DHOST_FLAGS=<flags>
# -DVERSION=<the project's version>
include(${CMAKE_CURRENT_LIST_DIR}/Run.cmake)
file(REMOVE_RECURSE ${WORK_DIR})

run(${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK_DIR}/build -G Ninja
    -DCMAKE_PREFIX_PATH=${PREFIX} -DQUV_VERSION=${VERSION}
    "-DCMAKE_CXX_FLAGS=${HOST_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${HOST_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/PackageHost)
if(NOT last_output MATCHES "\\[Value: 42\\]")
  message(FATAL_ERROR "The host's entry is missing from its output:\n${last_output}")
endif()
# The library's own version is the package's.
if(NOT last_output MATCHES "Version ${VERSION}\\.0$")
  message(FATAL_ERROR "The library does not say it is version ${VERSION}:\n${last_output}")
endif()
