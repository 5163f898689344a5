# qz_add_gtest(NAME name SOURCES ... LIBS ... [QT] [MODULE] [SOUND_SERVER]
#              [WINDOWS] [LABELS ...] [ARGS ...])
# Builds one GoogleTest program and registers it with CTest. QT tests run on the
# offscreen platform so that no display is needed. MODULE tests load the built
# QZ_RTTY.so with dlopen (testing/loaded_module.h); they link Qt like a real host
# does, so that Qt stays loaded while the module is loaded and unloaded. Every
# test links the shared test helpers of testing/; it reaches any other header
# only through the libraries it names in LIBS. SOUND_SERVER tests run beside a
# private sound server with a null sink (testing/with_sound_server.sh). ARGS
# go to the test program. WINDOWS tests are built by the Windows cross build
# too (which builds no others) and run there under Wine, MODULE ones against
# QZ_RTTY.dll.
function(qz_add_gtest)
  cmake_parse_arguments(T "QT;MODULE;SOUND_SERVER;WINDOWS" "NAME" "SOURCES;LIBS;LABELS;ARGS" ${ARGN})
  if(WIN32 AND (T_SOUND_SERVER OR NOT T_WINDOWS))
    return()  # the private sound server is a PulseAudio daemon
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} qz_testing GTest::gtest GTest::gmock GTest::gtest_main)
  if(T_MODULE)
    target_link_libraries(${T_NAME} PRIVATE qz_mode)
    if(NOT WIN32)
      target_link_libraries(${T_NAME} PRIVATE ${CMAKE_DL_LIBS} Qt6::Widgets)
    endif()
    add_dependencies(${T_NAME} QZ_RTTY)
  endif()
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  set(flags)
  foreach(flag QT SOUND_SERVER)
    if(T_${flag})
      list(APPEND flags ${flag})
    endif()
  endforeach()
  qz_add_test_run(NAME ${T_NAME} TARGET ${T_NAME} ${flags} LABELS ${T_LABELS} ARGS ${T_ARGS})
endfunction()

# qz_add_test_run(NAME name TARGET program [QT] [SOUND_SERVER] [LABELS ...]
#                 [ARGS ...])
# Registers one more CTest run of a test program, e.g. one part of its tests
# (ARGS --gtest_filter=...) that needs a sound server of its own.
function(qz_add_test_run)
  cmake_parse_arguments(T "QT;SOUND_SERVER" "NAME;TARGET" "LABELS;ARGS" ${ARGN})
  if(NOT TARGET ${T_TARGET})
    return()
  endif()
  if(WIN32)
    # Named as a target, so that CTest runs it under the Wine loader.
    set(command ${T_TARGET})
  else()
    set(command $<TARGET_FILE:${T_TARGET}>)
  endif()
  if(T_SOUND_SERVER)
    set(command ${PROJECT_SOURCE_DIR}/testing/with_sound_server.sh ${command})
  endif()
  add_test(NAME ${T_NAME} COMMAND ${command} ${T_ARGS} WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  set(env "QZ_BIN_DIR=${PROJECT_BINARY_DIR}/bin")
  if(T_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" LABELS "${T_LABELS}")
  if(WIN32)
    qz_wine_test(${T_NAME})
  endif()
endfunction()
