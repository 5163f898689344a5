# Libraries whose headers are reachable only by what links them.
#
# No target gets the source root as an include path. Instead each library
# stages its own folder's headers in the build tree, as symbolic links under
# inc/<library>/<folder path>/, and publishes that directory. Includes keep
# their root-relative form ("module/rx/engine/demod.h"), and including a header
# of a library one does not link fails to compile.

# qz_stage_headers(DIR out FOLDER folder [HEADERS h...])
# Links the headers of `folder` (relative to the source root; all its *.h and
# *.inc when HEADERS is not given, not recursing) into `out`/`folder`/.
function(qz_stage_headers)
  cmake_parse_arguments(S "" "DIR;FOLDER" "HEADERS" ${ARGN})
  set(src ${PROJECT_SOURCE_DIR}/${S_FOLDER})
  if(S_HEADERS)
    set(headers ${S_HEADERS})
  else()
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${src} ${src}/*.h ${src}/*.inc)
  endif()
  set(dst ${S_DIR}/${S_FOLDER})
  # Restaged from scratch, so that a header removed from the folder goes too
  # (links only: a staged subfolder may belong to another folder's headers).
  file(GLOB stale LIST_DIRECTORIES false ${dst}/*)
  if(stale)
    file(REMOVE ${stale})
  endif()
  file(MAKE_DIRECTORY ${dst})
  foreach(h ${headers})
    if(NOT EXISTS ${src}/${h})
      message(FATAL_ERROR "qz_stage_headers: no header ${S_FOLDER}/${h}")
    endif()
    file(CREATE_LINK ${src}/${h} ${dst}/${h} SYMBOLIC)
  endforeach()
endfunction()

# qz_library(NAME name [INTERFACE] [SOURCES ...] [HEADERS ...] [DEPS ...]
#            [PRIVATE_DEPS ...] [STRICT])
# A static library (or, with INTERFACE, headers only) of the current folder.
# Its staged headers, and those of its DEPS, reach whatever links it; HEADERS
# stages only the headers named (for a second library in one folder). STRICT
# holds its sources to the integer conversions of the signal-processing code.
function(qz_library)
  cmake_parse_arguments(L "INTERFACE;STRICT" "NAME" "SOURCES;HEADERS;DEPS;PRIVATE_DEPS" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(inc ${PROJECT_BINARY_DIR}/inc/${L_NAME})
  qz_stage_headers(DIR ${inc} FOLDER ${folder} HEADERS ${L_HEADERS})
  if(L_INTERFACE)
    add_library(${L_NAME} INTERFACE)
    target_include_directories(${L_NAME} INTERFACE ${inc})
    target_link_libraries(${L_NAME} INTERFACE ${L_DEPS})
    return()
  endif()
  add_library(${L_NAME} STATIC ${L_SOURCES})
  target_include_directories(${L_NAME} PUBLIC ${inc})
  target_link_libraries(${L_NAME} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  if(L_STRICT)
    qz_strict_conversions(${L_NAME})
  endif()
endfunction()
