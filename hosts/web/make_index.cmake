# Writes the browser edition's index.html from its template, with the
# pictures of the programs inside (data: addresses), so that the folder of
# pages needs nothing beside it. Run as: cmake -DTEMPLATE=... -DPICTURES=<dir>
# -DOUTPUT=... -P make_index.cmake
foreach(program hats dice galton)
  execute_process(COMMAND base64 -w0 ${PICTURES}/${program}.png
                  OUTPUT_VARIABLE encoded RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot read ${PICTURES}/${program}.png")
  endif()
  string(TOUPPER ${program} name)
  set(PICTURE_${name} "data:image/png;base64,${encoded}")
endforeach()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
