# The Windows cross build (mingw-w64, see cmake/toolchains/): no Qt, GoogleTest
# built from Debian's sources with the same compiler, static C and C++
# runtimes, tests under Wine.

# No Google Benchmark for this compiler; the benchmarks are measured on Linux.
set(QZ_BENCHMARKS OFF CACHE BOOL "Build the Google Benchmark programs" FORCE)

# The runtimes go into every binary, so that the DLL and the programs need
# only DLLs that Windows itself ships.
add_link_options(-static -static-libgcc -static-libstdc++)
# GCC does not align the stack for 32-byte AVX spills on Windows; unaligned
# moves are as fast on aligned data and safe on the rest.
add_compile_options(-Wa,-muse-unaligned-vector-move)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0602)

# GoogleTest from the sources libgtest-dev installs (GTest:: targets). Its own warnings are not
# ours to fail on.
set(QZ_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
get_directory_property(qz_saved_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "-Wa,-muse-unaligned-vector-move")
add_subdirectory(${QZ_GTEST_SOURCE_DIR} ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${qz_saved_options}")

# PortAudio, libsoxr and FFTW cross-built from Debian's source packages.
include(${CMAKE_CURRENT_LIST_DIR}/QzWindowsAudio.cmake)

# Every test program runs under Wine (the toolchain file names the loader), in
# one prefix under the build directory that the run's first test prepares,
# with a virtual display for the window tests.
if(NOT QZ_WINE_LOADER)
  message(FATAL_ERROR "QZ_WINE_LOADER is unset: configure with a toolchain file of cmake/toolchains")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine_run.sh)
set(QZ_WINE_PREFIX ${PROJECT_BINARY_DIR}/wineprefix)
set(QZ_WINE_ENV "WINEPREFIX=${QZ_WINE_PREFIX}" "WINEARCH=${QZ_WINE_ARCH}" "WINEDEBUG=-all"
                "WINEDLLOVERRIDES=mscoree,mshtml=" "QZ_WINE_LOADER=${QZ_WINE_LOADER}")

add_test(NAME wine_prefix_start COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine_prefix.sh start)
add_test(NAME wine_prefix_stop COMMAND ${PROJECT_SOURCE_DIR}/cmake/wine_prefix.sh stop)
set_tests_properties(wine_prefix_start PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${QZ_WINE_ENV}")
set_tests_properties(wine_prefix_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${QZ_WINE_ENV}")

# qz_wine_test(name [ENV ...]): the test runs in the run's prefix. The prefix
# holds one registry, so the tests take turns.
function(qz_wine_test name)
  cmake_parse_arguments(W "" "" "ENV" ${ARGN})
  get_test_property(${name} ENVIRONMENT env)
  if(NOT env)
    set(env)
  endif()
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env};${QZ_WINE_ENV};${W_ENV}"
                       FIXTURES_REQUIRED wine RESOURCE_LOCK wine_registry)
endfunction()
