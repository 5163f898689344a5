# The same warnings everywhere; the DSP units add -Wconversion on top. They
# are errors unless QZ_WERROR is off (the release preset, as a packager
# builds with a compiler the code has not met).
option(QZ_WERROR "Treat compiler warnings as errors" ON)
add_compile_options(-Wall -Wextra -Wpedantic)
if(QZ_WERROR)
  add_compile_options(-Werror)
endif()
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # Keeps dlclose() able to unload a module: unique symbols pin a library in memory.
  add_compile_options(-fno-gnu-unique)
endif()

if(QZ_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(qz_strict_conversions target)
  target_compile_options(${target} PRIVATE -Wconversion -Wsign-conversion)
endfunction()
