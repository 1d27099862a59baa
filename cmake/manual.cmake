# The manual page guess(6), named also after each program (a link each); its
# keys come from the line editor's table, as the help's do, and its programs
# from the editions' list.
add_executable(make_man tools/make_man.cpp)
target_link_libraries(make_man PRIVATE guess_program)
find_program(GUESS_GZIP gzip)
if(NOT GUESS_GZIP)
  message(FATAL_ERROR "gzip is needed to compress the manual page and the changelog")
endif()
set(man_dir ${CMAKE_BINARY_DIR}/man)
add_custom_command(
  OUTPUT ${man_dir}/guess.6 ${man_dir}/guess.6.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
  COMMAND make_man ${CMAKE_SOURCE_DIR}/programs/guess.6.in ${man_dir}/guess.6 ${PROJECT_VERSION}
          ${CMAKE_INSTALL_FULL_DATADIR}/guess/drive_a/
  COMMAND ${GUESS_GZIP} -9nkf ${man_dir}/guess.6
  DEPENDS make_man ${CMAKE_SOURCE_DIR}/programs/guess.6.in
  COMMENT "Writing the manual page guess.6")
set(GUESS_MAN_LINKS)
file(MAKE_DIRECTORY ${man_dir})
foreach(name ${GUESS_PROGRAMS})
  file(CREATE_LINK guess.6.gz ${man_dir}/${name}.6.gz SYMBOLIC)
  list(APPEND GUESS_MAN_LINKS ${man_dir}/${name}.6.gz)
endforeach()
# Its own target, so that `./dev.sh play` can build it beside the programs.
add_custom_target(manual ALL DEPENDS ${man_dir}/guess.6 ${man_dir}/guess.6.gz)
