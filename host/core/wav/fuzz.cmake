# The WAV reader's fuzzer. Its seed corpus is the reader's test catalogue,
# written out by a small generator at build time.
set(wav_dir ${PROJECT_SOURCE_DIR}/host/core/wav)
set(wav_seeds ${CMAKE_CURRENT_BINARY_DIR}/wav_reader_seeds)

add_executable(wav_seed_writer ${wav_dir}/wav_seed_writer.cpp)
qz_fuzz_headers(wav_seed_writer host/core/wav)
add_custom_command(OUTPUT ${wav_seeds}.stamp
                   COMMAND wav_seed_writer ${wav_seeds}
                   COMMAND ${CMAKE_COMMAND} -E touch ${wav_seeds}.stamp
                   DEPENDS wav_seed_writer
                   COMMENT "Writing the WAV reader's seed corpus")
add_custom_target(wav_reader_seeds ALL DEPENDS ${wav_seeds}.stamp)

qz_add_fuzzer(NAME wav_reader_fuzz SOURCES ${wav_dir}/wav_reader_fuzz.cpp ${wav_dir}/wav_file.cpp
              FOLDERS host/core/wav SEEDS ${wav_seeds})
add_dependencies(wav_reader_fuzz wav_reader_seeds)
