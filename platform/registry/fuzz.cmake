# The hive parser against arbitrary text (included from fuzz/CMakeLists.txt).
qz_add_fuzzer(NAME hive_parser_fuzz
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/hive_parser_fuzz.cpp ${CMAKE_CURRENT_LIST_DIR}/hive.cpp
  FOLDERS platform/registry SEEDS ${CMAKE_CURRENT_LIST_DIR}/fuzz_seeds)
