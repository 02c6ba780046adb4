# The browser edition's pages of the teacher's guides, guida.html (Italian)
# and guide.html (English), made from docs/*.md beside the programs' pages,
# so that the folder of pages (and the release's zip) holds them too.
find_program(PC_CMARK cmark-gfm REQUIRED)
set(pc_guide_pages)
foreach(guide guida:it guide:en)
  string(REPLACE ":" ";" guide ${guide})
  list(GET guide 0 name)
  list(GET guide 1 language)
  set(page ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${name}.html)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${PROJECT_SOURCE_DIR} -DNAME=${name} -DLANGUAGE=${language}
            -DVERSION=${PROJECT_VERSION} -DCMARK=${PC_CMARK} -DOUTPUT=${page}
            -P ${PROJECT_SOURCE_DIR}/cmake/make_guide_page.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${name}.md ${PROJECT_SOURCE_DIR}/cmake/make_guide_page.cmake
            ${PROJECT_SOURCE_DIR}/cmake/guide_page.html ${PROJECT_SOURCE_DIR}/cmake/page_licence.cmake
            ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/packaging/page_notices.txt
            ${PROJECT_SOURCE_DIR}/hosts/web/licence.html
    COMMENT "The teacher's guide ${name}.html"
    VERBATIM)
  list(APPEND pc_guide_pages ${page})
endforeach()
add_custom_target(guide_pages ALL DEPENDS ${pc_guide_pages})
