# The table of programs: one row for each. Every list of programs (the build,
# the benchmarks, the pages and their index, the package's menu entries,
# manual pages, icons and metainfo, the catalogues' sources, the tests) is
# made from it; cmake/program_table.cmake reads it, for CMake and for the
# scripts. A program is its folder of code plus its row here; its prose (a
# manual page's own sections, its icon's drawing) may go in
# packaging/programs/<folder>/.
#
# pc_program(<folder>          the program's folder and its command's name
#   LESSON   the lesson's name as its screen writes it, in Italian: the
#            window's and the page's title, the Italian menu entry, the index
#   TITLE    its name in English: the menu entry, the metainfo
#   SUMMARY  one line in English, lower case: the first line of --help, the
#            manual page's NAME, the menu entry's comment, the index's
#            sentence (in Italian from po/)
#   CATEGORIES  the desktop menu's categories
#   KEYWORDS    words the menu finds it by, in English, each one translated in po/
#   PICTURE_KEYS  the keys of the run whose last screen is docs/<folder>.png,
#                 the README's and the index's picture
#   ICON_KEYS     the keys of a short run that ends by itself: its last screen
#                 is what the larger icons are cut from, and the package's
#                 checks run it
#   BENCH_KEYS    the keys of the program's largest run, which the
#                 benchmarks time
#   SCREEN_KEYS   key scripts that stop the program at each of its screens
#                 after the first, which the manual page may quote from)
# Every run is headless with --clock 10:00:00.00, the same picture on every
# machine.

pc_program(hats
  LESSON "Il problema dei cappelli"
  TITLE "Hat Problem"
  SUMMARY "the hat problem: how often every friend gets his own hat back"
  CATEGORIES Education Math
  KEYWORDS probability "hat problem" permutation simulation mathematics
  PICTURE_KEYS "x150\\n7\\n{wait 100}y"
  ICON_KEYS "x100\\n3\\n{wait 100}y"
  BENCH_KEYS "x32766\\n5\\n{wait 10}y"
  SCREEN_KEYS "x" "x100\\n" "x100\\n3\\n")

pc_program(dice
  LESSON "Lancio simultaneo di due dadi"
  TITLE "Two Dice Thrown Together"
  SUMMARY "two dice thrown together: how often each sum from 2 to 12 comes up"
  CATEGORIES Education Math
  KEYWORDS probability dice histogram frequency simulation mathematics
  PICTURE_KEYS "1000\\n"
  ICON_KEYS "1000\\n"
  BENCH_KEYS "32767\\n"
  SCREEN_KEYS "200\\n")

pc_program(galton
  LESSON "Piano di Galton"
  TITLE "Galton Board"
  SUMMARY "a Galton board: balls fall through eight rows of pins into eight bins"
  CATEGORIES Education Math
  KEYWORDS probability "Galton board" "binomial distribution" simulation mathematics
  PICTURE_KEYS "\\n{wait 500}500\\n"
  ICON_KEYS "\\n{wait 500}500\\n"
  BENCH_KEYS "1499\\n"
  SCREEN_KEYS "20\\n")
