# Writes the browser edition's index.html from its template and its list of
# programs (ENTRIES, made from the table of programs), with the pictures of
# the programs inside (data: addresses), so that the folder of pages needs
# nothing beside it. Run as: cmake -DTEMPLATE=... -DENTRIES=... -DPROGRAMS=a,b
# -DPICTURES=<dir> -DOUTPUT=... -DSOURCE=<project> -DVERSION=... -P make_index.cmake
string(REPLACE "," ";" PROGRAMS "${PROGRAMS}")
foreach(program ${PROGRAMS})
  execute_process(COMMAND base64 -w0 ${PICTURES}/${program}.png
                  OUTPUT_VARIABLE encoded RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot read ${PICTURES}/${program}.png")
  endif()
  set(PICTURE_${program} "data:image/png;base64,${encoded}")
endforeach()
# Each entry's picture is %PICTURE_<program>%.
file(READ ${ENTRIES} PROGRAM_ENTRIES)
foreach(program ${PROGRAMS})
  string(REPLACE "%PICTURE_${program}%" "${PICTURE_${program}}" PROGRAM_ENTRIES "${PROGRAM_ENTRIES}")
endforeach()
include(${SOURCE}/cmake/page_licence.cmake)
pc_page_licence(PAGE_LICENCE ${VERSION} ${SOURCE})
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
