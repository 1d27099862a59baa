# Writes the service worker: the list of the site's files, and a version made
# from their contents, so that any change of a file gives a new worker.
#   cmake -DSITE=<folder> -DTEMPLATE=<sw.js.in> "-DFILES=a;b;..." -P offline.cmake
set(digests "")
set(quoted "")
foreach(f ${FILES})
  file(SHA256 ${SITE}/${f} d)
  string(APPEND digests "${f} ${d}\n")
  list(APPEND quoted "'${f}'")
endforeach()
string(SHA256 all "${digests}")
string(SUBSTRING ${all} 0 16 GUESS_SITE_VERSION)
list(JOIN quoted ", " GUESS_SITE_FILES)
# Put in place whole: a browser that looks for a new worker while the site is
# being built must not read a half-written one (an empty script is a worker
# that installs and waits behind the old one as long as a page of it is open,
# and the new build's worker is not taken in its place).
configure_file(${TEMPLATE} ${SITE}/sw.js.new @ONLY)
file(RENAME ${SITE}/sw.js.new ${SITE}/sw.js)
