// Every text and parameter of an edition as lines of text, for the golden
// dumps in tests/editions/ (written by the edition_dump tool, compared by the
// unit tests): a text is edited in its edition's file alone, and the dump is
// made again from it.
#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editions/edition.h"

namespace guess {

// Each text by its key ("title", "rules_lines[0]", ...), in the record's order.
std::vector<std::pair<std::string, std::string_view>> texts_of(const Edition& edition);

// The dump: a heading, then `key = "text"` (bytes beyond printable ASCII as
// \xNN, so the code page 437 bytes show as they reach the screen) and
// `parameter = value`, one a line.
std::string dump_edition(const ListedEdition& listed);

// Where the golden dump of a program is kept, from the source folder.
std::string dump_path(std::string_view program);

}  // namespace guess
