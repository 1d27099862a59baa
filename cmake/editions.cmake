# Reads editions/editions.cmake into GUESS_EDITIONS (the letters, in order)
# and GUESS_EDITION_<letter>_{RECORD,LANGUAGE,TAG,BUTTON,LOGO}, and writes
# what the code and the scripts read of it:
#   <build>/generated/edition_list.h   LISTED_EDITIONS and ALL_EDITIONS
#   <build>/editions.txt               "<program> <logo|text>", one a line
set(GUESS_EDITIONS)
macro(guess_edition letter record language tag button)
  if(NOT "${letter}" MATCHES "^[a-z]$")
    message(FATAL_ERROR "editions/editions.cmake: '${letter}' is not one lower-case letter")
  endif()
  if(letter IN_LIST GUESS_EDITIONS)
    message(FATAL_ERROR "editions/editions.cmake: guess_${letter} is listed twice")
  endif()
  list(APPEND GUESS_EDITIONS ${letter})
  set(GUESS_EDITION_${letter}_RECORD ${record})
  set(GUESS_EDITION_${letter}_LANGUAGE "${language}")
  set(GUESS_EDITION_${letter}_TAG ${tag})
  set(GUESS_EDITION_${letter}_BUTTON "${button}")
  if("${ARGN}" STREQUAL "LOGO")
    set(GUESS_EDITION_${letter}_LOGO ON)
  elseif("${ARGN}" STREQUAL "")
    set(GUESS_EDITION_${letter}_LOGO OFF)
  else()
    message(FATAL_ERROR "editions/editions.cmake: guess_${letter}: unknown '${ARGN}' (LOGO or nothing)")
  endif()
endmacro()
include(${CMAKE_SOURCE_DIR}/editions/editions.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/editions/editions.cmake)

set(GUESS_PROGRAMS)
set(GUESS_LOGO_LANGUAGES)
set(declarations "")
set(listed "")
set(pointers "")
set(lines "")
list(LENGTH GUESS_EDITIONS count)
foreach(e ${GUESS_EDITIONS})
  list(APPEND GUESS_PROGRAMS guess_${e})
  set(record ${GUESS_EDITION_${e}_RECORD})
  if(GUESS_EDITION_${e}_LOGO)
    set(logo true)
    list(APPEND GUESS_LOGO_LANGUAGES ${GUESS_EDITION_${e}_LANGUAGE})
    string(APPEND lines "guess_${e} logo\n")
  else()
    set(logo false)
    string(APPEND lines "guess_${e} text\n")
  endif()
  string(APPEND declarations "extern const Edition ${record};\n")
  string(APPEND listed "    {\"guess_${e}\", \"${GUESS_EDITION_${e}_LANGUAGE}\", &${record}, ${logo}},\n")
  string(APPEND pointers "&${record}, ")
endforeach()
string(REGEX REPLACE ", $" "" pointers "${pointers}")
set(GUESS_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
file(CONFIGURE OUTPUT ${GUESS_GENERATED_DIR}/edition_list.h CONTENT
"// Made by the build from editions/editions.cmake: edit the list there.
#pragma once
#include <array>
#include <string_view>

namespace guess {

struct Edition;
${declarations}
// One program of the list.
struct ListedEdition {
  std::string_view program;   // its executable's name
  std::string_view language;  // of its texts, in English
  const Edition* edition;     // its record
  bool links_logo;            // built with the logo display (the record's shows_logo says the same)
};

// Every edition, in the list's order.
inline constexpr std::array<ListedEdition, ${count}> LISTED_EDITIONS = {{
${listed}}};
inline constexpr std::array<const Edition*, ${count}> ALL_EDITIONS = {${pointers}};

}  // namespace guess
" @ONLY)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/editions.txt CONTENT "${lines}")

# "guess_a (Finnish), guess_b (Swedish) and guess_c (Spanish)", for the package's text.
set(GUESS_PROGRAMS_IN_WORDS "")
set(i 0)
foreach(e ${GUESS_EDITIONS})
  math(EXPR i "${i} + 1")
  if(i GREATER 1)
    if(i EQUAL count)
      string(APPEND GUESS_PROGRAMS_IN_WORDS " and ")
    else()
      string(APPEND GUESS_PROGRAMS_IN_WORDS ", ")
    endif()
  endif()
  string(APPEND GUESS_PROGRAMS_IN_WORDS "guess_${e} (${GUESS_EDITION_${e}_LANGUAGE})")
endforeach()
