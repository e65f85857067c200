# Installs the build tree into a temporary prefix, then builds and runs the C client
# against it twice: as a CMake project through find_package(cdf), and with the
# compiler flags that pkg-config gives.
set(work ${BUILD_DIR}/installed_client)
file(REMOVE_RECURSE ${work})
set(prefix ${work}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f include/cdf.h lib/libcdf.so lib/cmake/cdf/cdfConfig.cmake lib/pkgconfig/cdf.pc)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

# find_package(cdf)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/c_client -B ${work}/consumer -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER})
run(${CMAKE_COMMAND} --build ${work}/consumer)
run(${work}/consumer/cdf_client ${work})

# pkg-config
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs cdf OUTPUT_VARIABLE flags RESULT_VARIABLE rc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know cdf")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${C_COMPILER} -std=c99 -pedantic -Werror ${SOURCE_DIR}/tests/c_client/cdf_client.c ${flags}
    -Wl,-rpath,${prefix}/lib -o ${work}/pkgconfig_client)
run(${work}/pkgconfig_client ${work})
