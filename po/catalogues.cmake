# Run by the build (cmake -P): gathers the texts of the sources, brings each
# catalogue up to date with them, refuses a catalogue that lacks a translation
# or keeps a fuzzy one, and builds each into LOCALE_DIR.

function(run_tool what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "${what} failed:\n${out}${err}")
  endif()
  set(tool_output "${out}" PARENT_SCOPE)
endfunction()

# The template: every text the sources mark. `_` gives a text, `formatted`
# fills in a printf format.
# Locations name the file only, so that the catalogues change with the
# texts and not with every line moved above them.
set(template_new ${WORK_DIR}/${DOMAIN}.pot.new)
run_tool(xgettext ${XGETTEXT} --language=C++ --from-code=UTF-8 --directory=${SOURCE_DIR}
         --files-from=${SOURCE_LIST} --output=${template_new}
         --keyword=_ --keyword=N_ --flag=_:1:pass-c-format --flag=N_:1:pass-c-format --flag=formatted:1:c-format
         --add-comments=Translators: --sort-by-file --add-location=file
         --package-name=probability-lab --package-version=${VERSION}
         --msgid-bugs-address=maintainers@users.noreply.c-seed-0b869827.example)
# The browser page's texts, in JavaScript, join the same template.
if(PAGE_SOURCES)
  run_tool(xgettext ${XGETTEXT} --language=JavaScript --from-code=UTF-8 --directory=${SOURCE_DIR} --join-existing
           --keyword=_ --sort-by-file --add-location=file --output=${template_new} ${PAGE_SOURCES}
           --package-name=probability-lab --package-version=${VERSION}
           --msgid-bugs-address=maintainers@users.noreply.c-seed-0b869827.example)
endif()
# The table of programs' texts (each program's summary and menu keywords),
# written out by the build as a template of their own, join it too.
if(TABLE_TEXTS)
  run_tool(xgettext ${XGETTEXT} --join-existing --add-location=file --output=${template_new}
           ${TABLE_TEXTS} --package-name=probability-lab --package-version=${VERSION}
           --msgid-bugs-address=maintainers@users.noreply.c-seed-0b869827.example)
endif()
# Its date would change the template and every catalogue at every build.
file(READ ${template_new} template)
string(REGEX REPLACE "\"POT-Creation-Date: [^\"]*\"\n" "" template "${template}")
file(WRITE ${template_new} "${template}")
file(COPY_FILE ${template_new} ${PO_DIR}/${DOMAIN}.pot ONLY_IF_DIFFERENT)

foreach(language ${LANGUAGES})
  set(catalogue ${PO_DIR}/${language}.po)
  run_tool("msgmerge ${language}.po" ${MSGMERGE} --quiet --update --backup=none --previous --add-location=file ${catalogue}
           ${PO_DIR}/${DOMAIN}.pot)
  run_tool("msgattrib ${language}.po" ${MSGATTRIB} --untranslated --no-obsolete ${catalogue})
  set(untranslated "${tool_output}")
  run_tool("msgattrib ${language}.po" ${MSGATTRIB} --only-fuzzy --no-obsolete ${catalogue})
  set(fuzzy "${tool_output}")
  if(untranslated OR fuzzy)
    message(NOTICE "${untranslated}${fuzzy}")
    message(FATAL_ERROR "po/${language}.po: the texts above have no translation or a fuzzy one; translate "
                        "them there and remove their \"fuzzy\" marks")
  endif()
  set(compiled ${LOCALE_DIR}/${language}/LC_MESSAGES/${DOMAIN}.mo)
  file(MAKE_DIRECTORY ${LOCALE_DIR}/${language}/LC_MESSAGES)
  run_tool("msgfmt --check ${language}.po" ${MSGFMT} --check --output-file=${compiled} ${catalogue})
endforeach()
