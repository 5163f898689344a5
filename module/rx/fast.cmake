# The fast decode path: vector filter kernels and an event-driven bit clock,
# checked against the reference engine code word for code word.
set(qz_fast_rx_sources
  ${CMAKE_CURRENT_LIST_DIR}/fast_demod.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fast_demod_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fast_kernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fast_kernels_scalar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fast_kernels_sse2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fast_kernels_avx2.cpp)
target_sources(qz_module_core PRIVATE ${qz_fast_rx_sources})
# Long blocks are filtered on a few worker threads.
find_package(Threads REQUIRED)
target_link_libraries(qz_module_core PUBLIC Threads::Threads)
# The hot unit is always optimised, whatever the build type.
set_source_files_properties(${qz_fast_rx_sources} TARGET_DIRECTORY qz_module_core
                            PROPERTIES COMPILE_OPTIONS "-O3;-Wconversion;-Wsign-conversion")

qz_add_gtest(NAME rx_fast_demod_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/fast_demod_test.cpp
             LIBS qz_module_core)
# The test replaces the global operator new/delete with malloc/free to count
# allocations; GCC's inliner then flags the pair as mismatched, wrongly.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(rx_fast_demod_test PRIVATE -Wno-mismatched-new-delete)
endif()
