# Turns a program's --help into what help2man reads best. The first line
# ("hats - summary") is the page's NAME already, so it is left out. The
# paragraphs after the options ("Hosts: ...", "Window keys: ...", each line
# after the first indented) become sections of their own: help2man starts
# one at a line "*Heading*". The exit codes ("Exit codes: 0 normal end, ...")
# are left out: the page's include file lists them one by one, and a test
# checks that the two agree. The same in every language: the options'
# heading is the first line that ends in a colon, the exit codes the
# paragraph that starts with 0.
NR == 1 && index($0, program " - ") == 1 { next }
!after_usage && /^[^ ].*:$/ { after_usage = 1 }
after_usage && /^[A-Z][A-Za-z ]*: [^ ]/ {
  flush()
  heading = substr($0, 1, index($0, ":") - 1)
  body = substr($0, index($0, ":") + 2)
  in_footer = 1
  next
}
in_footer && /^  / { sub(/^ +/, ""); body = body " " $0; next }
in_footer && /^$/ { next }
{ flush(); in_footer = 0; print }
END { flush() }
function flush() {
  if (heading != "" && body !~ /^0 /) print "*" heading "*\n" body "\n"
  heading = ""
}
