# The licence in the form of a Debian copyright file, and the changelog, whose
# first entry must be this version.
file(STRINGS ${CMAKE_SOURCE_DIR}/CHANGELOG changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "CHANGELOG starts with '${changelog_top}', not with an entry for ${PROJECT_VERSION}")
endif()
set(doc_dir ${CMAKE_BINARY_DIR}/doc)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "\n$" "" licence "${licence}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
set(copyright_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^MIT License\n\nCopyright[^\n]*\n\n" "" licence_terms "${licence}")
string(REGEX REPLACE "\n\n" "\n.\n" licence_terms "${licence_terms}")
string(REGEX REPLACE "\n" "\n " licence_terms "${licence_terms}")
file(WRITE ${doc_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${copyright_holder}
License: Expat
 ${licence_terms}
")
configure_file(${CMAKE_SOURCE_DIR}/CHANGELOG ${doc_dir}/changelog COPYONLY)
add_custom_command(
  OUTPUT ${doc_dir}/changelog.gz
  COMMAND ${GUESS_GZIP} -9nkf ${doc_dir}/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG
  COMMENT "Compressing the changelog")
add_custom_target(docs ALL DEPENDS ${doc_dir}/changelog.gz)

# Install: the GNU layout by default; a Debian games package sets
# CMAKE_INSTALL_BINDIR=games and CMAKE_INSTALL_DATADIR=share/games.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS ${GUESS_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${GUESS_DRIVE_A_DIR}/LOGO.BMP DESTINATION ${GUESS_INSTALL_DRIVE_A})
install(FILES ${man_dir}/guess.6.gz ${GUESS_MAN_LINKS}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
