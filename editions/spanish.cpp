// The Spanish program: its texts and where its screens differ. The first
// farewell line is the holder's name alone, so its subject texts are empty;
// it has no logo, so the logo texts stay empty.
#include "editions/cp437_literal.h"
#include "editions/edition.h"

namespace guess {
namespace {

// With three entries the rules end on row 6 and the menu heading comes on row 8, after the blank
// line run_menu prints. The edition keeps only a span over this array, so the array must have
// static storage, as it does at namespace scope.
constexpr std::string_view rules_lines[] = {
    "- El juego rifa el numero uno hasta el cien (1-100)."_cp437,
    "- Cuando de competidaro te olice que des un numero"_cp437,
    "  tiene que adiuinor."_cp437,
};

// The third entry falls on row 4 and ends at column 34; the highlighted text follows it from
// column 37 to 48, on cells that are still blank. Nothing stands behind it, so a longer highlight
// would fit, but a longer entry would run into it. The 12 entries end on row 13, well before the
// window scrolls.
constexpr std::string_view farewell_lines[] = {
    ""_cp437,
    ""_cp437,
    "Tiene que probar algunos juegos de"_cp437,
    ""_cp437,
    "El juego hecho ole cuolquer idioma."_cp437,
    "Hay cuatro idioma : "_cp437,
    " -Finlandia -Inglaterra -Suecia -Espana"_cp437,
    ""_cp437,
    ""_cp437,
    "    Gracias:"_cp437,
    "    Dumaro Tolvarine........Yo Tradusi en espanol "_cp437,
    "    Ulvred Grimlaven........Yo Tradusi en sueco "_cp437,
};

}  // namespace

// The hints are whole statements, so the guess is not printed after them. The win line opens with
// the secret instead: 42 found in 5 tries prints 42, win_prefix, 5 and win_suffix, which closes
// the bracket that win_prefix opens. Both record suffixes are the same, so one try reads like
// many.
constinit const Edition SPANISH_EDITION{
    .messages =
        {
            .title = "Adivinar el numero del juego v1,0"_cp437,
            .rules_heading = "El juego ideado es el siguiente:"_cp437,
            .rules_lines = rules_lines,
            .menu_heading = "Que quieres hacer :"_cp437,
            .menu_item_1 = "1. -Nueo juego"_cp437,
            .menu_item_2 = "2. -Mira el resultado"_cp437,
            .menu_item_3 = "3. -Fuera el juego"_cp437,
            .menu_prompt = "-"_cp437,
            .guess_prompt = "Da un numero (1-100): "_cp437,
            .hint_lower = "Numero es chiquito"_cp437,
            .hint_higher = "Numero es grande"_cp437,
            .win_prefix = "verda dero numero!!! ("_cp437,
            .win_suffix = ". por)"_cp437,
            .name_prompt = "Como te llama?:"_cp437,
            .no_record = "Nadie a llegado A la Lista"_cp437,
            .record_heading = "Mejor resultado:"_cp437,
            .record_line = "1 ..................................."_cp437,
            .record_suffix_one = ". por"_cp437,
            .record_suffix_many = ". por"_cp437,
            .farewell_default_subject = ""_cp437,
            .farewell_name_suffix = ""_cp437,
            .farewell_tail = " lee oluchas veces:"_cp437,
            .farewell_lines = farewell_lines,
            .highlight_text = "Veimo Hyrynä"_cp437,
            .logo_path = {},
            .logo_default_ext = {},
            .logo_not_found = {},
            .logo_signature = {},
            .logo_not_bmp = {},
            .logo_not_256 = {},
            .logo_palette_wait = {},
        },
    .highlight_row = 4,
    .highlight_col = 37,
    .shows_logo = false,
    .hint_shows_guess = false,
    .win_shows_secret = true,
    .blank_after_highlight = false,
    .clear_at_end = true,
    .module_name = "GUESS_C ",
};

}  // namespace guess
