# Writes one program's menu entry from its row of the table of programs,
# with the translations of its comment and keywords from po/ (msgfmt
# --desktop, one language after another) and its lesson's name as the
# Italian name. Run by the build as:
#   cmake -DPROGRAM=... -DTITLE=... -DLESSON=... -DSUMMARY=... -DKEYWORDS=a,b
#         -DCATEGORIES=a,b -DICON=... -DPO_DIR=... -DLANGUAGES=it -DMSGFMT=...
#         -DOUTPUT=... -P make_desktop_entry.cmake
string(REPLACE "," ";" KEYWORDS "${KEYWORDS}")
string(REPLACE "," ";" CATEGORIES "${CATEGORIES}")
string(REPLACE "," ";" LANGUAGES "${LANGUAGES}")

# The comment is the summary, as the catalogues know it; its first letter is
# made a capital once every language is in.
list(JOIN CATEGORIES ";" categories)
set(keywords "")
if(KEYWORDS)
  list(JOIN KEYWORDS ";" keywords)
  set(keywords "Keywords=${keywords};\n")
endif()
set(entry "[Desktop Entry]
Type=Application
Name=${TITLE}
GenericName=Probability Lesson
Comment=${SUMMARY}
${keywords}Exec=${PROGRAM} --window
Icon=${ICON}
Terminal=false
Categories=${categories};
StartupWMClass=${PROGRAM}
")
set(work ${OUTPUT}.work)
file(WRITE ${work}.0 "${entry}")
set(step 0)
foreach(language ${LANGUAGES})
  math(EXPR next "${step} + 1")
  execute_process(COMMAND ${MSGFMT} --desktop --template=${work}.${step} -l ${language}
                          -o ${work}.${next} ${PO_DIR}/${language}.po
                  RESULT_VARIABLE failed ERROR_VARIABLE error)
  if(failed)
    message(FATAL_ERROR "msgfmt --desktop ${language}: ${error}")
  endif()
  set(step ${next})
endforeach()
file(READ ${work}.${step} entry)
file(GLOB steps ${work}.*)
file(REMOVE ${steps})

# The Italian name is the lesson's, as its screen writes it; the generic
# name is the same for every program.
string(REPLACE "\nGenericName=Probability Lesson\n"
       "\nName[it]=${LESSON}\nGenericName=Probability Lesson\nGenericName[it]=Lezione di probabilità\n" entry "${entry}")
# Comment=the hat problem: ... -> Comment=The hat problem: ...
string(REGEX MATCHALL "\nComment(\\[[a-zA-Z_@]+\\])?=[a-z]" comments "${entry}")
foreach(comment ${comments})
  string(REGEX REPLACE ".$" "" head "${comment}")
  string(REGEX REPLACE "^.*(.)$" "\\1" letter "${comment}")
  string(TOUPPER "${letter}" letter)
  string(REPLACE "${comment}" "${head}${letter}" entry "${entry}")
endforeach()
file(WRITE ${OUTPUT} "${entry}")
