# cpack -G DEB: a Debian package of the games layout (see README).
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "The guess developers")
set(CPACK_PACKAGE_CONTACT "The guess developers <guess@example.org>" CACHE STRING "The package's maintainer")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "number-guessing game of the old PC text screen")
set(CPACK_PACKAGE_DESCRIPTION "Three editions of one number-guessing game for the terminal: guess_a
(Finnish), guess_b (Swedish) and guess_c (Spanish). They look and behave
like the old PC text-screen game they come from: the title and rules in
green, a menu, a game with hints, the best result of the run and a farewell
screen with a blinking name. The Finnish edition ends by drawing a
256-colour logo picture in kitty graphics, sixel or half blocks.
Keys can come from a pipe, for scripted games.")
if(CMAKE_VERSION VERSION_LESS 3.16)  # before 3.16 CPack's DEB description is the summary alone
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
