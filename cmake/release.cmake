# `cmake --build --preset default --target release`: the release files in
# build/release/<version>/ (cmake/make_release.cmake says what and how).
# The pages need emscripten, the guides cmark-gfm, the zip zip and the
# tarball git: what `sh scripts/install-deps.sh --tests` installs.
find_program(PC_EMCMAKE emcmake)
find_program(PC_CMARK cmark-gfm)
find_program(PC_ZIP zip)
find_program(PC_GIT git)
set(pc_release_tools)
foreach(tool PC_EMCMAKE PC_CMARK PC_ZIP PC_GIT)
  if(NOT ${tool})
    list(APPEND pc_release_tools ${tool})
  endif()
endforeach()
set(PC_RELEASE_DIR ${CMAKE_BINARY_DIR}/release/${PROJECT_VERSION})
if(pc_release_tools)
  set(PC_RELEASE_BUILD OFF)
  add_custom_target(release
    COMMAND ${CMAKE_COMMAND} -E echo "The release needs emcmake, cmark-gfm, zip and git: sh scripts/install-deps.sh --tests"
    COMMAND ${CMAKE_COMMAND} -E false)
  return()
endif()
# The packages hold what the default preset builds: optimised, with g++, no
# sanitizer.
if(NOT CMAKE_BUILD_TYPE STREQUAL "Release" OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   OR CMAKE_CXX_FLAGS MATCHES "sanitize")
  add_custom_target(release
    COMMAND ${CMAKE_COMMAND} -E echo "The release is made in the default preset's build: cmake --build --preset default --target release"
    COMMAND ${CMAKE_COMMAND} -E false)
  set(PC_RELEASE_BUILD OFF)
  return()
endif()
set(PC_RELEASE_BUILD ON)
string(REPLACE ";" "," pc_release_programs "${PC_PROGRAMS}")
add_custom_target(release
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DBUILD=${CMAKE_BINARY_DIR} -DOUT=${PC_RELEASE_DIR}
          -DVERSION=${PROJECT_VERSION} -DEPOCH=${PC_RELEASE_EPOCH} -DPROGRAMS=${pc_release_programs}
          -DEMCMAKE=${PC_EMCMAKE} -DCPACK=${CMAKE_CPACK_COMMAND} -DZIP=${PC_ZIP} -DGIT=${PC_GIT}
          -P ${PROJECT_SOURCE_DIR}/cmake/make_release.cmake
  USES_TERMINAL
  VERBATIM)
# What the packages hold, built first.
add_dependencies(release ${PC_PROGRAMS} pc_install_data)
if(PC_HOST_MODULES)
  add_dependencies(release ${PC_HOST_MODULES})
endif()
if(TARGET pc_catalogues)
  add_dependencies(release pc_catalogues)
endif()
