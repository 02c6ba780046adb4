# Writes one teacher's guide as a page: docs/NAME.md through Debian's
# cmark-gfm (with its tables) into cmake/guide_page.html, with the licence
# line at its foot as every page has it.
# Run as: cmake -DSOURCE=<project> -DNAME=guida -DLANGUAGE=it -DVERSION=... -DCMARK=... -DOUTPUT=...
#   -P make_guide_page.cmake
include(${SOURCE}/cmake/page_licence.cmake)
pc_page_licence(PAGE_LICENCE ${VERSION} ${SOURCE})
set(GUIDE_LANGUAGE ${LANGUAGE})
execute_process(COMMAND ${CMARK} --extension table --to html ${SOURCE}/docs/${NAME}.md
                OUTPUT_VARIABLE GUIDE_BODY COMMAND_ERROR_IS_FATAL ANY)
file(STRINGS ${SOURCE}/docs/${NAME}.md title REGEX "^# " LIMIT_COUNT 1)
string(REGEX REPLACE "^# " "" GUIDE_TITLE "${title}")
configure_file(${SOURCE}/cmake/guide_page.html ${OUTPUT} @ONLY)
