# The Italian locale that help2man's headings of the Italian manual pages
# and the tests in Italian need, made into the build tree at configure time
# (localedef, from the sources in Debian's `locales`): neither root nor a
# system file is needed, and the pages do not depend on the locales the
# building machine has. Whatever uses it runs with LOCPATH=${PC_LOCALE_DIR};
# glibc then looks there and in /usr/lib/locale's folders (C.UTF-8), not in
# the system's locale archive.
set(PC_LOCALE_DIR ${CMAKE_BINARY_DIR}/locale)
set(pc_italian_locale ${PC_LOCALE_DIR}/it_IT.UTF-8)
find_program(PC_LOCALEDEF localedef)
if(NOT EXISTS ${pc_italian_locale}/LC_CTYPE AND PC_LOCALEDEF AND EXISTS /usr/share/i18n/locales/it_IT)
  file(MAKE_DIRECTORY ${PC_LOCALE_DIR})
  execute_process(COMMAND ${PC_LOCALEDEF} -i it_IT -f UTF-8 ${pc_italian_locale} OUTPUT_QUIET ERROR_QUIET)
endif()
if(NOT EXISTS ${pc_italian_locale}/LC_CTYPE)
  message(FATAL_ERROR "localedef could not make it_IT.UTF-8 in ${PC_LOCALE_DIR}: "
                      "the locales package (sh scripts/install-deps.sh) has its sources")
endif()

# Every test runs with LOCPATH there: ctest reads this script before it runs
# a test, and what it sets in the environment every test inherits, those
# that gtest_discover_tests finds at run time included.
function(pc_tests_use_italian_locale)
  file(WRITE ${CMAKE_BINARY_DIR}/tests_environment.cmake "set(ENV{LOCPATH} \"${PC_LOCALE_DIR}\")\n")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES
               ${CMAKE_BINARY_DIR}/tests_environment.cmake)
endfunction()
