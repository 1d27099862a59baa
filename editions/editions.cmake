# Every edition, one line each, in the order the programs are named (help,
# manual, package, page). From this list the build makes each program and its
# page module, installs them with their manual page links, names them in the
# manual and the package and on the page's buttons; dev.sh and the tests read
# it too.
#
#   guess_edition(<letter> <record> <language> <language tag> <button> [LOGO])
#
# letter    the program is guess_<letter>
# record    the Edition record (editions/<language>.cpp) that holds its texts
# language  of its texts, in English (help, manual, package)
# tag, button  the page's button: its lang attribute and its words
# LOGO      the program links the logo and its graphics display; the record's
#           shows_logo must say the same (a unit test checks it)
guess_edition(a FINNISH_EDITION Finnish fi Suomi LOGO)
guess_edition(b SWEDISH_EDITION Swedish sv Svenska)
guess_edition(c SPANISH_EDITION Spanish es Español)
