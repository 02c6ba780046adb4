# Reads the table of programs (programs.cmake, at the project's root) into
# PC_PROGRAMS, the folders in the table's order, and pc_program_field().
#
# Run as a script it prints the table for the scripts and tests, so that they
# read it with CMake's own parser:
#   cmake -P cmake/program_table.cmake              the table as JSON
#   cmake -DPRINT=names -P cmake/program_table.cmake   one folder a line
#   cmake -DPRINT=FIELD -P cmake/program_table.cmake   "folder<TAB>value" a line

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)  # the policies of the build, in script mode too
endif()

set(PC_PROGRAM_TEXT_FIELDS LESSON TITLE SUMMARY PICTURE_KEYS ICON_KEYS BENCH_KEYS)
set(PC_PROGRAM_LIST_FIELDS CATEGORIES KEYWORDS SCREEN_KEYS)
set(PC_PROGRAM_TABLE ${CMAKE_CURRENT_LIST_DIR}/../programs.cmake)
get_filename_component(PC_PROGRAM_TABLE ${PC_PROGRAM_TABLE} ABSOLUTE)

function(pc_program folder)
  cmake_parse_arguments(PARSE_ARGV 1 row "" "${PC_PROGRAM_TEXT_FIELDS}" "${PC_PROGRAM_LIST_FIELDS}")
  if(row_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "programs.cmake, ${folder}: what is ${row_UNPARSED_ARGUMENTS}?")
  endif()
  foreach(field LESSON TITLE SUMMARY CATEGORIES ICON_KEYS PICTURE_KEYS BENCH_KEYS)
    if(NOT DEFINED row_${field})
      message(FATAL_ERROR "programs.cmake, ${folder}: the row has no ${field}")
    endif()
  endforeach()
  if(NOT folder MATCHES "^[a-z][a-z0-9_]*$")
    message(FATAL_ERROR "programs.cmake: '${folder}' is no folder name for a program (a-z, 0-9, _)")
  endif()
  get_property(known GLOBAL PROPERTY PC_PROGRAMS)
  if(folder IN_LIST known)
    message(FATAL_ERROR "programs.cmake: two rows for ${folder}")
  endif()
  set_property(GLOBAL APPEND PROPERTY PC_PROGRAMS ${folder})
  foreach(field ${PC_PROGRAM_TEXT_FIELDS} ${PC_PROGRAM_LIST_FIELDS})
    set_property(GLOBAL PROPERTY PC_PROGRAM_${folder}_${field} "${row_${field}}")
  endforeach()
endfunction()

# Sets `out` to the row's `field` of `program`.
function(pc_program_field out program field)
  get_property(value GLOBAL PROPERTY PC_PROGRAM_${program}_${field})
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

get_property(pc_table_read GLOBAL PROPERTY PC_PROGRAM_TABLE_READ)
if(NOT pc_table_read)
  include(${PC_PROGRAM_TABLE})
  set_property(GLOBAL PROPERTY PC_PROGRAM_TABLE_READ TRUE)
endif()
get_property(PC_PROGRAMS GLOBAL PROPERTY PC_PROGRAMS)
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PC_PROGRAM_TABLE})
endif()

# A C string literal of `text`, quotes included.
function(pc_c_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# A JSON string of `text`.
function(pc_json_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()

# Gives `target` program_runs.h (generated into the build tree): the table's
# programs, each with the key scripts of its runs, for the tests and the
# benchmarks that run every program.
function(pc_use_program_runs target)
  set(rows "")
  foreach(program ${PC_PROGRAMS})
    set(row "    {\"${program}\"")
    foreach(field PICTURE_KEYS ICON_KEYS BENCH_KEYS)
      pc_program_field(keys ${program} ${field})
      pc_c_string(keys "${keys}")
      string(APPEND row ", ${keys}")
    endforeach()
    string(APPEND rows "${row}},\n")
  endforeach()
  set(folder ${CMAKE_BINARY_DIR}/generated/program_runs)
  file(CONFIGURE OUTPUT ${folder}/program_runs.h CONTENT
"// The table of programs' runs (programs.cmake), written by the build.
#pragma once
namespace pc_table {
struct ProgramRuns {
    const char* program;
    const char* picture_keys;  // the run whose last screen is the program's picture
    const char* icon_keys;     // a short run that ends by itself
    const char* bench_keys;    // the program's largest run
};
inline constexpr ProgramRuns kProgramRuns[] = {
${rows}};
}  // namespace pc_table
")
  target_include_directories(${target} PRIVATE ${folder})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT PRINT OR PRINT STREQUAL "json")
    set(printed "[]")
    set(index 0)
    foreach(program ${PC_PROGRAMS})
      pc_json_string(row "${program}")
      set(row "{\"name\": ${row}}")
      foreach(field ${PC_PROGRAM_TEXT_FIELDS} ${PC_PROGRAM_LIST_FIELDS})
        pc_program_field(value ${program} ${field})
        string(TOLOWER ${field} key)
        if(field IN_LIST PC_PROGRAM_LIST_FIELDS)
          set(items "[]")
          set(at 0)
          foreach(item IN LISTS value)
            pc_json_string(quoted "${item}")
            string(JSON items SET "${items}" ${at} "${quoted}")
            math(EXPR at "${at} + 1")
          endforeach()
          string(JSON row SET "${row}" ${key} "${items}")
        else()
          pc_json_string(quoted "${value}")
          string(JSON row SET "${row}" ${key} "${quoted}")
        endif()
      endforeach()
      string(JSON printed SET "${printed}" ${index} "${row}")
      math(EXPR index "${index} + 1")
    endforeach()
  elseif(PRINT STREQUAL "names")
    list(JOIN PC_PROGRAMS "\n" printed)
  else()
    set(printed "")
    foreach(program ${PC_PROGRAMS})
      pc_program_field(value ${program} ${PRINT})
      list(APPEND lines "${program}\t${value}")
    endforeach()
    list(JOIN lines "\n" printed)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${printed}")
endif()
