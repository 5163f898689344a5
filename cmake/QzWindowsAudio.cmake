# Live audio for the Windows build: PortAudio (its MME host API), libsoxr and
# single-precision FFTW, from Debian's own source packages at the versions
# this Debian release ships. Each is fetched with apt-get source
# (cmake/debian_source.sh) and cross-built as a static library with this
# build's toolchain when the tree is first configured, under _deps/ of the
# build directory; the targets qz_portaudio, qz_soxr and qz_fftw3f link them.

set(QZ_DEPS_DIR ${PROJECT_BINARY_DIR}/_deps)
set(QZ_DEPS_PREFIX ${QZ_DEPS_DIR}/prefix)

# qz_debian_dependency(PACKAGE VERSION [TARGET target LIBRARY file HEADER file]
#                      [OPTIONS -D...])
# Fetches and builds one source package unless its stamp says it is built
# with these options, and installs it into QZ_DEPS_PREFIX; with TARGET it
# builds that target only and installs its LIBRARY (a path in the build) and
# HEADER (a path in the source) alone.
function(qz_debian_dependency package version)
  cmake_parse_arguments(D "" "TARGET;LIBRARY;HEADER" "OPTIONS" ${ARGN})
  set(options -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=${QZ_DEPS_PREFIX}
              -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} ${D_OPTIONS})
  string(SHA1 wanted "${version};${D_TARGET};${D_LIBRARY};${D_HEADER};${options}")
  set(stamp ${QZ_DEPS_DIR}/${package}.built)
  set(build ${QZ_DEPS_DIR}/build/${package})
  if(EXISTS ${stamp})
    file(READ ${stamp} built)
    if(built STREQUAL wanted)
      return()
    endif()
  endif()

  message(STATUS "Building ${package} ${version} from Debian's source package")
  set(log ${QZ_DEPS_DIR}/${package}.log)
  file(REMOVE_RECURSE ${build} ${stamp})
  file(WRITE ${log} "")
  set(source ${QZ_DEPS_DIR}/src/${package}-${version})
  if(D_TARGET)
    set(build_step ${CMAKE_COMMAND} --build ${build} --parallel --target ${D_TARGET})
    set(install_step ${CMAKE_COMMAND} -E copy ${build}/${D_LIBRARY} ${QZ_DEPS_PREFIX}/lib/)
    set(header_step ${CMAKE_COMMAND} -E copy ${source}/${D_HEADER} ${QZ_DEPS_PREFIX}/include/)
    file(MAKE_DIRECTORY ${QZ_DEPS_PREFIX}/lib ${QZ_DEPS_PREFIX}/include)
  else()
    set(build_step ${CMAKE_COMMAND} --build ${build} --parallel)
    set(install_step ${CMAKE_COMMAND} --install ${build})
    set(header_step ${CMAKE_COMMAND} -E true)
  endif()
  foreach(step fetch configure build install header)
    if(step STREQUAL fetch)
      set(command ${PROJECT_SOURCE_DIR}/cmake/debian_source.sh ${package} ${version}
                  ${QZ_DEPS_DIR}/src)
    elseif(step STREQUAL configure)
      set(command ${CMAKE_COMMAND} -S ${source} -B ${build} -G ${CMAKE_GENERATOR}
                  -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM} -Wno-dev ${options})
    else()
      set(command ${${step}_step})
    endif()
    execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE out)
    file(APPEND ${log} "${out}")
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${package} ${version}: the ${step} step failed (see ${log}):\n${out}")
    endif()
  endforeach()
  file(WRITE ${stamp} ${wanted})
endfunction()

# qz_static_import(target library [LIBS system libraries...])
function(qz_static_import target library)
  cmake_parse_arguments(I "" "" "LIBS" ${ARGN})
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${library}
                        INTERFACE_INCLUDE_DIRECTORIES ${QZ_DEPS_PREFIX}/include
                        INTERFACE_LINK_LIBRARIES "${I_LIBS}")
endfunction()

# PortAudio installs only its DLL: the static library and the header are
# taken from its build. Its CMake offers no WASAPI for MinGW in this version;
# MME reaches every device (under Wine, the PulseAudio server through
# winepulse.drv). The WDM/KS, DirectSound and ASIO host APIs are left out.
qz_debian_dependency(portaudio19 19.6.0-1.2
  TARGET portaudio_static LIBRARY libportaudio_static.a HEADER include/portaudio.h
  OPTIONS -DPA_USE_WMME=ON -DPA_USE_DS=OFF -DPA_USE_ASIO=OFF -DPA_USE_WDMKS=OFF
          -DPA_USE_WDMKS_DEVICE_INFO=OFF)
qz_static_import(qz_portaudio ${QZ_DEPS_PREFIX}/lib/libportaudio_static.a
                 LIBS winmm ole32 uuid)

qz_debian_dependency(libsoxr 0.1.3-4
  OPTIONS -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DWITH_OPENMP=OFF
          -DWITH_LSR_BINDINGS=OFF -DWITH_AVFFT=OFF)
qz_static_import(qz_soxr ${QZ_DEPS_PREFIX}/lib/libsoxr.a)

# For the listen command's tuning meter; scalar code is fast enough for it.
qz_debian_dependency(fftw3 3.3.10-1
  OPTIONS -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DENABLE_FLOAT=ON -DDISABLE_FORTRAN=ON
          -DENABLE_THREADS=OFF -DENABLE_OPENMP=OFF)
qz_static_import(qz_fftw3f ${QZ_DEPS_PREFIX}/lib/libfftw3f.a)
