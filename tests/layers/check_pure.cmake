# cmake -DCOMPILER=... -DINCLUDES=a|b -DSOURCES=x.cpp|y.h -DPROJECT_DIR=... -P check_pure.cmake
# Fails when any of the sources includes, itself or through a header of this
# project, a header of the system's descriptors, terminal modes or signals:
# what the terminal's codec must never touch. The compiler's include tree
# (-H) is the judge, so an include hidden behind another project header is
# caught too; what the standard library includes for itself is its own.
string(REPLACE "|" ";" dirs "${INCLUDES}")
string(REPLACE "|" ";" sources "${SOURCES}")
set(flags)
foreach(dir ${dirs})
  list(APPEND flags -I${dir})
endforeach()
set(found 0)
foreach(source ${sources})
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -x c++ -fsyntax-only -H ${flags} ${source}
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE tree)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${source} does not compile:\n${tree}")
  endif()
  string(REPLACE "\n" ";" lines "${tree}")
  set(stack "${source}")  # the includer at each depth
  foreach(line ${lines})
    if(NOT line MATCHES "^(\\.+) (.+)$")
      continue()
    endif()
    string(LENGTH "${CMAKE_MATCH_1}" depth)
    set(header "${CMAKE_MATCH_2}")
    math(EXPR parent_at "${depth} - 1")
    list(SUBLIST stack 0 ${depth} stack)
    list(GET stack ${parent_at} parent)
    list(APPEND stack "${header}")
    string(FIND "${parent}" "${PROJECT_DIR}/" in_project)
    if(in_project EQUAL 0 AND header MATCHES "/(sys/)?(unistd|termios|poll|signal|fcntl|ioctl)\\.h$")
      message(STATUS "${parent} includes ${header}")
      math(EXPR found "${found} + 1")
    endif()
  endforeach()
endforeach()
if(found GREATER 0)
  message(FATAL_ERROR "${found} I/O headers included")
endif()
list(LENGTH sources count)
message(STATUS "${count} sources include no I/O header")
