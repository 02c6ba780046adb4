# Leaves out of a manual page's own OPTIONS section (an include file for
# help2man) each option that the program does not take: a block from a .TP
# whose next line names an option to the next .TP, .SS or section. The
# program's options are given as OPTIONS, separated by spaces ("--seed -h").
BEGIN { n = split(OPTIONS, list, " "); for (i = 1; i <= n; i++) takes[list[i]] = 1 }
function named_options_known(line,    rest, name) {
  rest = line
  while (match(rest, /\\-(\\-[a-z][a-z\\-]*|h)/)) {
    name = substr(rest, RSTART, RLENGTH); gsub(/\\-/, "-", name)
    if (!(name in takes)) return 0
    rest = substr(rest, RSTART + RLENGTH)
  }
  return 1
}
pending { pending = 0; skipping = !named_options_known($0); if (!skipping) print ".TP"; }
$0 == ".TP" { pending = 1; next }
/^\.SS / || /^\[/ { skipping = 0 }
!skipping { print }
