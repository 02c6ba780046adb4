# Turns a program's --help into what help2man reads best: its usage line and
# its options. The first line ("hats - summary") is the page's NAME already,
# so it is left out, and so are the paragraphs after the options ("Window
# keys: ...", "Exit codes: ...", each line after the first indented): the
# page's own sections (packaging/man/<language>/common.h2m) say the same in
# plain words, and its OPTIONS section stands in place of help2man's, which
# a test checks against --help. The same in every language: the options'
# heading is the first line that ends in a colon, the paragraphs after it
# start with a word and a colon.
NR == 1 && index($0, program " - ") == 1 { next }
!after_usage && /^[^ ].*:$/ { after_usage = 1 }
after_usage && /^[A-Z][A-Za-z ]*: [^ ]/ { in_footer = 1; next }
in_footer && (/^  / || /^$/) { next }
{ in_footer = 0; print }
