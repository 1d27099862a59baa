// The Finnish program: its texts and where its screens differ.
#include "editions/cp437_literal.h"
#include "editions/edition.h"

namespace guess {
namespace {

// run_program prints each entry as a line of its own, so sentences are broken by hand and
// continued with a two-space indent. The range is written out here and does not follow GUESS_MIN
// and GUESS_MAX. The last two rules match the engine: only a strictly lower count of tries
// replaces the record, and the record lives in a RunState that starts afresh with each run.
constexpr std::string_view rules_lines[] = {
    "- Peli arpoo luvun yhdestä sataan (1-100)."_cp437,
    "- Kun peli pyytää syöttämään luvun voit yrittää arvata"_cp437,
    "  tietokoneen arpomaa lukua."_cp437,
    "- Annettuasi luvun paina ENTERIÄ ja tietokone kertoo"_cp437,
    "  onko antamasi luku suurempi vai pienempi kuin arvottu luku."_cp437,
    "- Kun sitten onnistut arvaamaan oikean luvun näyttää tietokone"_cp437,
    "  monellako arvauksella tärppäsi."_cp437,
    "- Pääset listoille jos saat paremman tuloksen kuin edellinen tulos oli."_cp437,
    "* Huom! Listat nollautuvat kun sammutat pelin"_cp437,
};

// These lines follow the subject line on row 1, so the third entry lands on row 4. Its first words
// end at column 27 and the gap covers columns 28-42, where the 13 characters of highlight_text are
// written later at 29-41. Adding a line above it, or changing the words before the gap, means
// changing highlight_row or highlight_col too. The 20 entries end on row 21; more than 22 would
// scroll the window and move the gap away from its row.
constexpr std::string_view farewell_lines[] = {
    ""_cp437,
    ""_cp437,
    "Kannattaa kokeilla muitakin               tekemiä pelejä."_cp437,
    "Peleissä ei pitäisi olla BUGEJA :)"_cp437,
    "Peli on varmasti suomalainen tuote (jota kannattaa suosia)"_cp437,
    "Kysele pelin tekiältä eli VEIMO HYRYNÄLTÄ uusia pelejä."_cp437,
    ""_cp437,
    "Jos haluat pelistä erikielisiä versioita kannattaa kysellä:"_cp437,
    "Kieli vaihtoehdot ovat : "_cp437,
    " -Suomi -Englanti -Ruotsi -Espanja"_cp437,
    ""_cp437,
    ""_cp437,
    "      Veimo Hyrynä.............Ohjelmointi"_cp437,
    ""_cp437,
    ""_cp437,
    "      Kiitos:"_cp437,
    "      Dumaro Tolvarine.........Käänsi pelin espanjaksi"_cp437,
    "      Ulvred Grimlaven.........Käänsi pelin ruotsiksi"_cp437,
    "                               Beta testaaja"_cp437,
    ""_cp437,
};

}  // namespace

// The initializers must keep the order in which the members are declared, and a text left out
// would silently be an empty view. Both hints end in "kuin" (than), so they need hint_shows_guess
// to complete the sentence: guess 60 against secret 42 prints hint_lower and then 60. The record
// suffixes differ here, with the first used for exactly one try. The module name is padded with a
// blank to its 8 characters.
constinit const Edition FINNISH_EDITION{
    .messages =
        {
            .title = "Numeron arvaus peli v1,0"_cp437,
            .rules_heading = "Pelin ideana on seuraava:"_cp437,
            .rules_lines = rules_lines,
            .menu_heading = "Mitä haluat tehdä :"_cp437,
            .menu_item_1 = "1. -Ota uusi peli"_cp437,
            .menu_item_2 = "2. -Katso pelikerran paras tulos"_cp437,
            .menu_item_3 = "3. -Lopeta peli"_cp437,
            .menu_prompt = "-"_cp437,
            .guess_prompt = "Syötä jokin luku (1-100): "_cp437,
            .hint_lower = "Luku on pienempi kuin"_cp437,
            .hint_higher = "Luku on suurempi kuin"_cp437,
            .win_prefix = "Arvasit luvun oikein"_cp437,
            .win_suffix = ". yrityksellä"_cp437,
            .name_prompt = "Nimesi?:"_cp437,
            .no_record = "Listalle ei ole vielä pääsyt kukaan"_cp437,
            .record_heading = "Tämän pelikerran paras tulos:"_cp437,
            .record_line = "1 ..................................."_cp437,
            .record_suffix_one = ". arvauskerta"_cp437,
            .record_suffix_many = ". arvauskertaa"_cp437,
            .farewell_default_subject = "Sinun"_cp437,
            .farewell_name_suffix = ","_cp437,
            .farewell_tail = " kannattaa lukea allaoleva teksti moneen kertaan :"_cp437,
            .farewell_lines = farewell_lines,
            .highlight_text = "Veimo Hyrynän"_cp437,
            .logo_path = "A:\\LOGO.BMP"_cp437,
            .logo_default_ext = ".BMP"_cp437,
            .logo_not_found = "Kuvatiedostoa ei löydy."_cp437,
            .logo_signature = "BM"_cp437,
            .logo_not_bmp = "Tiedostoa on sorkittu, tai se ei ole BMP."_cp437,
            .logo_not_256 = "Kuva on pakattu. (=ei 256-värinen)"_cp437,
            .logo_palette_wait = "Odottele, vaihdan paletin."_cp437,
        },
    .highlight_row = 4,
    .highlight_col = 29,
    .shows_logo = true,
    .hint_shows_guess = true,
    .win_shows_secret = false,
    .blank_after_highlight = true,
    .clear_at_end = false,
    .module_name = "GUESS_A ",
};

}  // namespace guess
