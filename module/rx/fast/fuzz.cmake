# The fast decode path's differential fuzzer: arbitrary bytes as settings and
# samples, reference engine against fast path. Its seeds are transmitter
# frames, written by a small generator at build time.
set(rx_dir ${PROJECT_SOURCE_DIR}/module/rx)
set(fast_dir ${rx_dir}/fast)
set(engine_dir ${rx_dir}/engine)
set(rx_fast_seeds ${CMAKE_CURRENT_BINARY_DIR}/fast_demod_seeds)

add_executable(fast_demod_seed_writer ${fast_dir}/fast_demod_seed_writer.cpp
               ${PROJECT_SOURCE_DIR}/module/tx/transmitter.cpp
               ${PROJECT_SOURCE_DIR}/module/tx/sine_block.cpp
               ${PROJECT_SOURCE_DIR}/module/tx/tone_cycle_cache.cpp
               ${PROJECT_SOURCE_DIR}/module/speed/speed.cpp)
qz_fuzz_headers(fast_demod_seed_writer module/tx module/speed)
add_custom_command(OUTPUT ${rx_fast_seeds}.stamp
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${rx_fast_seeds}
                   COMMAND fast_demod_seed_writer ${rx_fast_seeds}
                   COMMAND ${CMAKE_COMMAND} -E touch ${rx_fast_seeds}.stamp
                   DEPENDS fast_demod_seed_writer
                   COMMENT "Writing the fast decode path's seed corpus")
add_custom_target(fast_demod_seeds ALL DEPENDS ${rx_fast_seeds}.stamp)

qz_add_fuzzer(NAME fast_demod_diff_fuzz SEEDS ${rx_fast_seeds}
  SOURCES ${fast_dir}/fast_demod_diff_fuzz.cpp ${fast_dir}/fast_demod.cpp
          ${fast_dir}/fast_demod_pool.cpp ${fast_dir}/fast_kernels.cpp
          ${fast_dir}/fast_kernels_scalar.cpp ${fast_dir}/fast_kernels_sse2.cpp
          ${fast_dir}/fast_kernels_avx2.cpp ${fast_dir}/fast_kernels_avx512.cpp
          ${fast_dir}/fast_kernels_avx512vnni.cpp ${engine_dir}/demod.cpp ${PROJECT_SOURCE_DIR}/module/speed/speed.cpp
          ${PROJECT_SOURCE_DIR}/platform/cpu/cpu.cpp
  FOLDERS module/rx/fast module/rx/engine module/rx/decoder module/speed platform/cpu)
# The sample history is the receive path's, staged on its own as the build does.
qz_stage_headers(DIR ${PROJECT_BINARY_DIR}/inc/fast_demod_diff_fuzz FOLDER module/rx
                 HEADERS sample_history.h)
target_compile_options(fast_demod_diff_fuzz PRIVATE -O2)
add_dependencies(fast_demod_diff_fuzz fast_demod_seeds)
# Comparison tracing in the filters' inner loops would take nearly all the
# time and find nothing: those loops have fixed bounds.
set_source_files_properties(${engine_dir}/demod.cpp ${fast_dir}/fast_kernels_scalar.cpp
                            ${fast_dir}/fast_kernels_sse2.cpp ${fast_dir}/fast_kernels_avx2.cpp
                            ${fast_dir}/fast_kernels_avx512.cpp
                            ${fast_dir}/fast_kernels_avx512vnni.cpp PROPERTIES COMPILE_OPTIONS "-fno-sanitize-coverage=trace-cmp")
