# cmake -P script: install BUILD_DIR into WORK_DIR/prefix, then configure,
# build and run the consumer in CONSUMER_SOURCE against that prefix only.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}\n${out}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file include/tavelind/tavelind.h include/tavelind/interfaces.h
             include/automation/runtime.h include/automation/server.h
             lib/libtavelind.so lib/libautomation.so lib/cmake/Tavelind/TavelindConfig.cmake
             bin/regsvr)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
# The library's own headers stay in the tree: the public ones compile without them.
foreach(file include/tavelind/port.h include/tavelind/internal)
  if(EXISTS ${prefix}/${file})
    message(FATAL_ERROR "installed, but the library's own: ${file}")
  endif()
endforeach()

# The installed command registers and unregisters the installed library.
set(registry ${WORK_DIR}/xdg)
foreach(flag "" "-u")
  run(${CMAKE_COMMAND} -E env XDG_DATA_HOME=${registry} ${prefix}/bin/regsvr ${flag}
      ${prefix}/lib/libtavelind.so)
endforeach()

run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
    -DCMAKE_CXX_FLAGS=${CXX_FLAGS} -DCMAKE_BUILD_TYPE=${BUILD_TYPE})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run(${WORK_DIR}/build/app)
if(NOT last_output MATCHES "found at 1")
  message(FATAL_ERROR "unexpected output of the consumer: ${last_output}")
endif()
