# The line at the foot of each page of the browser edition, "MIT licence ·
# version X" in the page's language, which opens the project's licence and
# the notices of what Emscripten compiled into the page, all inside the page.
# Sets `out` to the HTML of hosts/web/licence.html filled in.
function(pc_page_licence out version source_dir)
  file(READ ${source_dir}/LICENSE licence)
  file(READ ${source_dir}/packaging/page_notices.txt notices)
  set(text "${licence}\n${notices}")
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(PAGE_VERSION ${version})
  set(PAGE_LICENCE_TEXT "${text}")
  file(READ ${source_dir}/hosts/web/licence.html snippet)
  string(CONFIGURE "${snippet}" snippet @ONLY)
  set(${out} "${snippet}" PARENT_SCOPE)
endfunction()
