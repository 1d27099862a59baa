// The Swedish program: its texts and where its screens differ. It has no logo,
// so the logo texts stay empty.
#include "editions/cp437_literal.h"
#include "editions/edition.h"

namespace guess {
namespace {

// The indented entries continue the sentence above them, because the print rule breaks a long text
// at the row end and not between words. Each entry must therefore stay within 80 characters. That
// is counted after the conversion, where a letter such as å is one byte and takes one cell, though
// it is two bytes in the UTF-8 source.
constexpr std::string_view rules_lines[] = {
    "- Spelet lottar ett nummer från ett till hundra (1-100)."_cp437,
    "- Då spelet ber dig att ge ett tal, kan du försöka gissa"_cp437,
    "  vilket tal datorn lottat."_cp437,
    "- Tryck på ENTER då du gett talet, datorn säger då"_cp437,
    "  om talet du gissade på är större eller mindre än det lottade talet."_cp437,
    "- När du sedan lyckas gissa rätt, säger datorn hur många försök det"_cp437,
    "  krävdes."_cp437,
    "- Du kommer på listan om du får ett nytt rekord."_cp437,
    "* OBS! Listan nollas då du stänger spelet"_cp437,
};

// The gap for the highlighted text is in the third entry, which lands on row 4. The words before
// it end at column 38, counting ö and å as one column each, and the gap covers 39-52. The 12
// characters of highlight_text fill 40-51 and leave a blank on either side. A translation that
// changes this line has to keep the gap and highlight_col together. The 16 entries end on row 17,
// so nothing scrolls before the highlight is placed.
constexpr std::string_view farewell_lines[] = {
    ""_cp437,
    ""_cp437,
    "Det lönar sig också att prova andra av              gjorda spel."_cp437,
    "Det borde inte finnas några buggar i spelen :)"_cp437,
    "Spelet är garanterad finsk kvalitet (vilket man borde föredra)"_cp437,
    "Fråga om nya spel kommit ut av den som gjort detta spel, VEIMO HYRYNÄ."_cp437,
    ""_cp437,
    "Om du vill ha spelet på något annat språk, lönar det sig att fråga:"_cp437,
    "Alternativ är : "_cp437,
    " -Finska -Engelska -Svenska -Spanska"_cp437,
    ""_cp437,
    "      Tack:"_cp437,
    "      Dumaro Tolvarine........Översatte spelet till spanska"_cp437,
    "      Ulvred Grimlaven........Översatte spelet till svenska"_cp437,
    "                              Beta-testare"_cp437,
    ""_cp437,
};

}  // namespace

// Both hints end in "än" (than), so hint_shows_guess must stay on for them to make sense. The win
// line starts with win_prefix, without the secret, and the count of tries stands between prefix
// and suffix. After the highlight on row 4 the cursor goes to row 5, and blank_after_highlight
// moves it on to row 6. The farewell is still on the screen when the program ends, since
// clear_at_end is off.
constinit const Edition SWEDISH_EDITION{
    .messages =
        {
            .title = "Nummer gissnings spel v1,0"_cp437,
            .rules_heading = "Spelets ide är följande:"_cp437,
            .rules_lines = rules_lines,
            .menu_heading = "Vad vill du göra :"_cp437,
            .menu_item_1 = "1. -Starta ett nytt spel"_cp437,
            .menu_item_2 = "2. -Se spelgångens bästa resultat"_cp437,
            .menu_item_3 = "3. -Sluta spela"_cp437,
            .menu_prompt = "-"_cp437,
            .guess_prompt = "Ge ett tal (1-100): "_cp437,
            .hint_lower = "Talet är mindre än"_cp437,
            .hint_higher = "Talet är större än"_cp437,
            .win_prefix = "Du gissade rätt med"_cp437,
            .win_suffix = ". försök."_cp437,
            .name_prompt = "Ditt namn?:"_cp437,
            .no_record = "Ingen är ännu på listan"_cp437,
            .record_heading = "Den här spelgångens bästa resultat:"_cp437,
            .record_line = "1 ..................................."_cp437,
            .record_suffix_one = ". försök"_cp437,
            .record_suffix_many = ". försök"_cp437,
            .farewell_default_subject = "Du"_cp437,
            .farewell_name_suffix = ","_cp437,
            .farewell_tail = " borde läsa nedanstående text flera gånger :"_cp437,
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
    .highlight_col = 40,
    .shows_logo = false,
    .hint_shows_guess = true,
    .win_shows_secret = false,
    .blank_after_highlight = true,
    .clear_at_end = false,
    .module_name = "GUESS_B ",
};

}  // namespace guess
