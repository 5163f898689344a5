# The SDK from outside: installs the build tree into a fresh prefix, builds
# the module of sdk_fixture/ against it with find_package(QzMode), and has the
# installed qzbench list that module, and the installed QZ_RTTY.so beside it.
#
# cmake -DBUILD_DIR=... -DFIXTURE_DIR=... -DWORK_DIR=... -DGENERATOR=...
#       -DMAKE_PROGRAM=... -DC_COMPILER=... -DCXX_COMPILER=... -P sdk_install_test.cmake

# Runs a command; stops the test with its output when it fails. Leaves its
# standard output in `out`.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT rc EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}: exit ${rc}\n${stdout}\n${stderr}")
  endif()
  set(out "${stdout}" PARENT_SCOPE)
endfunction()

function(expect_output expected)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "expected:\n${expected}\ngot:\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(file bin/qzbench bin/qzbench-window bin/qzreg bin/QZ_RTTY.so bin/QZ_RTTY.windows
        include/qzmode.h share/cmake/QzMode/QzModeConfig.cmake
        share/cmake/QzMode/QzModeConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${FIXTURE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
    -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_C_COMPILER=${C_COMPILER}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/build)

run(${prefix}/bin/qzbench modules --module-dir ${WORK_DIR}/build/modules)
expect_output("Outside\toutside_mode.so\n")
run(${prefix}/bin/qzbench modules --module-dir ${prefix}/bin)
expect_output("RTTY\tQZ_RTTY.so\n")
