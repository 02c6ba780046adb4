# Makes the release files in OUT: the Debian packages, the pages of the
# browser edition (the teacher's guides among them) loose and in one zip,
# the source tarball from the git tree, and SHA256SUMS. Every file depends
# on the commit alone: the timestamps are the changelog's date (EPOCH,
# through SOURCE_DATE_EPOCH), archive members are sorted and their owners
# and modes fixed, and no file holds a path of the build.
# Run as: cmake -DSOURCE= -DBUILD= -DOUT= -DVERSION= -DEPOCH= -DPROGRAMS=a,b
#   -DEMCMAKE= -DCPACK= -DZIP= -DGIT= -P make_release.cmake
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
set(ENV{SOURCE_DATE_EPOCH} ${EPOCH})
set(ENV{TZ} UTC)
set(ENV{LC_ALL} C)
# Debian's emscripten finds its node modules (acorn) there.
set(ENV{NODE_PATH} "/usr/share/nodejs:$ENV{NODE_PATH}")

function(run)
  execute_process(COMMAND ${ARGN} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(work ${BUILD}/release-work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

# --- The Debian packages, from this build.
run(${CPACK} --config ${BUILD}/CPackConfig.cmake)
file(GLOB debs ${BUILD}/*_${VERSION}_amd64.deb)
foreach(deb ${debs})
  file(COPY ${deb} DESTINATION ${OUT})
endforeach()

# --- The pages: a build of the browser edition of its own.
set(web ${BUILD}/release-web)
run(${EMCMAKE} ${CMAKE_COMMAND} -S ${SOURCE} -B ${web} -G Ninja -DCMAKE_BUILD_TYPE=Release -DPC_WERROR=ON
    -DPC_BUILD_TESTS=OFF -DPC_BUILD_BENCH=OFF)
run(${CMAKE_COMMAND} --build ${web})
set(pages_name probability-lab-pages-${VERSION})
set(pages ${work}/${pages_name})
file(MAKE_DIRECTORY ${pages})
# The index, a page for each program and the teacher's guides.
foreach(page index ${PROGRAMS} guida guide)
  file(COPY ${web}/bin/${page}.html DESTINATION ${pages})
endforeach()

# Loose, and in one zip: members in name order, each of the release's date,
# mode 0644, no extra fields (owners, other times), no folder entries.
file(GLOB page_files RELATIVE ${pages} ${pages}/*.html)
list(SORT page_files)
foreach(page ${page_files})
  file(CHMOD ${pages}/${page} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  run(touch -d @${EPOCH} ${pages}/${page})
  file(COPY ${pages}/${page} DESTINATION ${OUT})
endforeach()
set(members)
foreach(page ${page_files})
  list(APPEND members ${pages_name}/${page})
endforeach()
execute_process(COMMAND ${ZIP} -X -D -q -9 ${OUT}/${pages_name}.zip ${members}
                WORKING_DIRECTORY ${work} COMMAND_ERROR_IS_FATAL ANY)

# --- The source tarball: the commit's tree (its files' times are the
# commit's), compressed without a name or time of its own.
execute_process(COMMAND ${GIT} -C ${SOURCE} rev-parse --verify HEAD RESULT_VARIABLE no_commit OUTPUT_QUIET ERROR_QUIET)
if(no_commit)
  message(FATAL_ERROR "the source tarball is made from the git tree, and ${SOURCE} is no git checkout")
endif()
execute_process(COMMAND ${GIT} -C ${SOURCE} status --porcelain --untracked-files=no OUTPUT_VARIABLE changed)
if(changed)
  message(WARNING "the source tarball holds the last commit, not the changes since:\n${changed}")
endif()
execute_process(COMMAND ${GIT} -C ${SOURCE} archive --format=tar --prefix=probability-lab-${VERSION}/ HEAD
                COMMAND gzip -9 -n
                OUTPUT_FILE ${OUT}/probability-lab-${VERSION}.tar.gz COMMAND_ERROR_IS_FATAL ANY)

# --- SHA256SUMS, as sha256sum writes them, in name order.
file(GLOB released RELATIVE ${OUT} ${OUT}/*)
list(SORT released)
set(sums "")
foreach(file ${released})
  file(SHA256 ${OUT}/${file} sum)
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE ${OUT}/SHA256SUMS "${sums}")
file(REMOVE_RECURSE ${work})
message(STATUS "The release files: ${OUT}")
