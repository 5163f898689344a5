# qz_add_gtest(NAME name SOURCES ... LIBS ... [QT] [MODULE] [LABELS ...])
# Builds one GoogleTest program and registers it with CTest. QT tests run on the
# offscreen platform so that no display is needed. MODULE tests load the built
# QZ_RTTY.so with dlopen (testing/loaded_module.h); they link Qt like a real host
# does, so that Qt stays loaded while the module is loaded and unloaded. Every
# test links the shared test helpers of testing/; it reaches any other header
# only through the libraries it names in LIBS.
function(qz_add_gtest)
  cmake_parse_arguments(T "QT;MODULE" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qz_testing GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_MODULE)
    target_link_libraries(${T_NAME} PRIVATE qz_mode ${CMAKE_DL_LIBS} Qt6::Widgets)
    add_dependencies(${T_NAME} QZ_RTTY)
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME} WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  set(env "QZ_BIN_DIR=${PROJECT_BINARY_DIR}/bin")
  if(T_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" LABELS "${T_LABELS}")
endfunction()
