# Writes files.js: the size and SHA-256 of each file that the page checks
# before it uses it, so that a file cut short or changed on the way is told.
#   cmake -DSITE=<folder> "-DFILES=a;b;..." -P sums.cmake
set(entries "")
foreach(f ${FILES})
  file(SIZE ${SITE}/${f} size)
  file(SHA256 ${SITE}/${f} digest)
  string(APPEND entries "  '${f}': { size: ${size}, sha256: '${digest}' },\n")
endforeach()
file(WRITE ${SITE}/files.js "// Made by the build (web/tools/sums.cmake): what each file the page checks must be.
export const FILE_SUMS = {
${entries}};
")
