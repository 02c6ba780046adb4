# The one way a test is added to ctest: each entry carries one label, so that
# a preset can pick the tests by kind.
#   unit  quick tests of the code itself: `ctest --preset unit`
#   e2e   the programs run end to end in real hosts, tools and packages
#   fuzz  the fuzz targets (a search under clang, their seeds elsewhere)
# tests/label_check.py fails where an entry has none of them.
set(PC_TEST_LABELS unit e2e fuzz)

function(pc_check_test_label label)
  if(NOT label IN_LIST PC_TEST_LABELS)
    message(FATAL_ERROR "a test's label is one of ${PC_TEST_LABELS}, not '${label}'")
  endif()
endfunction()

# pc_add_test(NAME LABEL COMMAND command... [PROPERTIES property value...])
function(pc_add_test name label)
  pc_check_test_label(${label})
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "COMMAND;PROPERTIES")
  if(NOT arg_COMMAND)
    message(FATAL_ERROR "pc_add_test(${name}): no COMMAND")
  endif()
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS ${label} ${arg_PROPERTIES})
endfunction()

# pc_add_gtests(TARGET LABEL): one ctest entry for each test case in the
# gtest executable, found when it is built.
function(pc_add_gtests target label)
  pc_check_test_label(${label})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS ${label})
endfunction()

# pc_add_scenarios(PREFIX LABEL SCRIPT script LIST command... RUN command...
#                  [PROPERTIES property value...])
# One ctest entry PREFIX.<name> for each scenario of an end-to-end script,
# so that a failure names its scenario and the scenarios run side by side.
# LIST prints the scenarios' names, one a line; it is run now, and again
# whenever SCRIPT changes, so that a scenario added to the script needs no
# edit here. RUN followed by `--only <name>` runs one scenario.
function(pc_add_scenarios prefix label)
  pc_check_test_label(${label})
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "SCRIPT" "LIST;RUN;PROPERTIES")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${arg_SCRIPT})
  execute_process(COMMAND ${arg_LIST} OUTPUT_VARIABLE listed ERROR_VARIABLE error RESULT_VARIABLE result)
  string(REGEX MATCHALL "[^\n]+" names "${listed}")
  if(NOT result EQUAL 0 OR NOT names)
    message(FATAL_ERROR "${arg_SCRIPT} did not list its scenarios (${result}): ${error}")
  endif()
  foreach(name ${names})
    if(NOT name MATCHES "^[a-z0-9_]+$")
      message(FATAL_ERROR "${arg_SCRIPT}: a scenario's name is lower-case letters, digits and '_': '${name}'")
    endif()
    pc_add_test(${prefix}.${name} ${label} COMMAND ${arg_RUN} --only ${name} PROPERTIES ${arg_PROPERTIES})
  endforeach()
endfunction()
