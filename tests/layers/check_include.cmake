# cmake -DCOMPILER=... -DINCLUDES=a|b -DHEADER=x/y.h -DEXPECT=compiles|not_found -DWORK=dir -P check_include.cmake
# Compiles a source of one #include with the include path given; with
# not_found it passes only when the compiler says that header was not found
# (any other error fails it, so that a broken header cannot pass for a wall).
file(MAKE_DIRECTORY ${WORK})
file(WRITE ${WORK}/probe.cpp "#include \"${HEADER}\"\n")
string(REPLACE "|" ";" dirs "${INCLUDES}")
set(flags)
foreach(dir ${dirs})
  list(APPEND flags -I${dir})
endforeach()
execute_process(
  COMMAND ${COMPILER} -std=c++20 -fsyntax-only ${flags} ${WORK}/probe.cpp
  RESULT_VARIABLE status ERROR_VARIABLE errors OUTPUT_QUIET)
if(EXPECT STREQUAL "compiles")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HEADER} should compile here but does not:\n${errors}")
  endif()
elseif(EXPECT STREQUAL "not_found")
  if(status EQUAL 0)
    message(FATAL_ERROR "${HEADER} compiles here, which the layers forbid")
  endif()
  # GCC's words, then clang's.
  string(FIND "${errors}" "${HEADER}: No such file or directory" gcc_at)
  string(FIND "${errors}" "'${HEADER}' file not found" clang_at)
  if(gcc_at LESS 0 AND clang_at LESS 0)
    message(FATAL_ERROR "${HEADER} fails here, but not for want of the header:\n${errors}")
  endif()
  message(STATUS "not found, as it should be: ${HEADER}")
else()
  message(FATAL_ERROR "EXPECT must be compiles or not_found, not '${EXPECT}'")
endif()
