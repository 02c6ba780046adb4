// The platform's own texts in the user's language: the language from
// LANGUAGE, LC_ALL, LC_MESSAGES and LANG as gettext reads them, also where
// the named locale is not installed; numbers keep their point; the programs'
// screens are the same in every language.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "messages.h"
#include "support/program_run.h"
#include "support/text_checks.h"
#include "window_title.h"

using testing_support::bin_path;
using testing_support::run_command;
using testing_support::run_headless;

namespace {

// Runs `program args...` with only PATH and `environment` set (and LOCPATH,
// where the tests' locales are).
testing_support::RunResult run_with(const std::vector<std::string>& environment, const std::string& program,
                                    const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/env", "-i", "PATH=/usr/bin:/bin"};
    if (const char* locales = std::getenv("LOCPATH")) argv.push_back(std::string("LOCPATH=") + locales);
    argv.insert(argv.end(), environment.begin(), environment.end());
    argv.push_back(bin_path(program));
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(argv);
}

// Through setlocale, put back at once: glibc's newlocale leaks the search
// path that it makes of LOCPATH (set for the tests), which LeakSanitizer
// reports at the end of the run.
bool locale_installed(const char* name) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const bool installed = std::setlocale(LC_ALL, name) != nullptr;
    std::setlocale(LC_ALL, before.c_str());
    return installed;
}

// This process's language variables: only `name` set, to `value`.
void set_only(const char* name, const char* value) {
    // All four are cleared first, because one with a higher rank would hide the one under test: an
    // LC_ALL left by an earlier test in this process would beat a LANG set here. The change
    // outlasts the test, so each test that calls start_messages() sets its own variable first.
    for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(variable);
    setenv(name, value, 1);
}

// The Italian line can only come from a catalogue; the English one is the text in the program
// itself, shown when no catalogue applies.
constexpr const char* kItalianUsage = "Uso: hats [OPZIONI]\n";
constexpr const char* kEnglishUsage = "Usage: hats [OPTIONS]\n";

// Each row is a fresh process, so no locale or catalogue loaded for one row can affect the next.
TEST(Messages, HelpInTheLanguageTheEnvironmentNames) {
    struct Case {
        std::vector<std::string> environment;
        const char* usage;
    };
    // Most rows set two variables that disagree, so the result tells which one won: with LC_ALL=C
    // and LANG=it_IT.UTF-8 the help is English, since LC_ALL outranks LANG. The row with no
    // variables at all stands for the C locale.
    const Case cases[] = {
        {{"LANG=it_IT.UTF-8"}, kItalianUsage},
        {{"LANG=C"}, kEnglishUsage},
        {{}, kEnglishUsage},
        {{"LANG=C.UTF-8"}, kEnglishUsage},
        {{"LANG=en_US.UTF-8"}, kEnglishUsage},                      // no English catalogue: the texts themselves
        {{"LC_MESSAGES=it_IT.UTF-8", "LANG=C"}, kItalianUsage},      // LC_MESSAGES before LANG
        {{"LC_ALL=it_IT.UTF-8", "LC_MESSAGES=C"}, kItalianUsage},    // LC_ALL before both
        {{"LC_ALL=C", "LANG=it_IT.UTF-8"}, kEnglishUsage},
        {{"LANGUAGE=it", "LANG=C.UTF-8"}, kItalianUsage},            // LANGUAGE first
        {{"LANGUAGE=it", "LANG=C"}, kEnglishUsage},                  // but never in the C locale, as gettext does
        {{"LANGUAGE=en", "LANG=it_IT.UTF-8"}, kEnglishUsage},
        {{"LANGUAGE=fr:it", "LANG=C.UTF-8"}, kItalianUsage},         // the first language with a catalogue
        // Never installed: still Italian, on C.UTF-8.
        {{"LANG=it_CH.UTF-8"}, kItalianUsage},
        {{"LC_ALL=it"}, kItalianUsage},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Gathers the variables for the failure message, as the rows have no names; it stays empty
        // for the row without variables.
        for (const std::string& variable : c.environment) shown += variable + " ";
        const auto help = run_with(c.environment, "hats", {"--help"});
        EXPECT_EQ(help.exit_code, 0) << shown;
        // Searched for rather than compared at the start, because the help opens with the
        // program's summary and the usage line comes later.
        EXPECT_NE(help.stdout_text.find(c.usage), std::string::npos) << shown << "\n" << help.stdout_text;
    }
}

// The expected texts are UTF-8, so the ISO-8859-1 row checks that the output stays UTF-8 even when
// the user names another character set: the "ù" of "più" must be two bytes, not the single byte of
// ISO-8859-1.
TEST(Messages, HelpInItalianIsWholeAndUtf8) {
    for (const char* locale : {"LANG=it_IT.UTF-8", "LANG=it_CH.UTF-8", "LC_ALL=it_IT.ISO-8859-1"}) {
        const auto help = run_with({locale}, "hats", {"--help"});
        // Pieces from different parts of the help, so that one message left in English is noticed
        // even when the rest is translated.
        for (const char* text : {"hats - il problema dei cappelli", "Mostra questo aiuto ed esce", "--keys TESTO",
                                 "Tasti della finestra: ", "Codici di uscita: 0 fine normale",
                                 "più veloce"}) {
            EXPECT_NE(help.stdout_text.find(text), std::string::npos) << locale << ": " << text;
        }
    }
}

// Each program's summary, the first line of --help and the manual page's NAME.
TEST(Messages, SummaryOfEachProgram) {
    const struct {
        const char* program;
        const char* english;
        const char* italian;
    } cases[] = {
        {"hats", "hats - the hat problem: ", "hats - il problema dei cappelli: "},
        {"dice", "dice - two dice thrown together: ", "dice - due dadi lanciati insieme: "},
        {"galton", "galton - a Galton board: ", "galton - un piano di Galton: "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run_with({"LANG=C"}, c.program, {"--help"}).stdout_text.rfind(c.english, 0), 0u) << c.program;
        EXPECT_EQ(run_with({"LANG=it_IT.UTF-8"}, c.program, {"--help"}).stdout_text.rfind(c.italian, 0), 0u)
            << c.program;
    }
}

TEST(Messages, RefusalsInBothLanguages) {
    const struct {
        const char* program;
        std::vector<std::string> args;
        const char* english;
        const char* italian;
    } cases[] = {
        {"hats", {"--speed", "1,5"},
         "hats: --speed: '1,5' is not a number from 0.1 to 100 (digits and a point) (see --help)\n",
         "hats: --speed: '1,5' non è un numero da 0.1 a 100 (cifre e un punto) (vedere --help)\n"},
        {"hats", {"--keys", "1", "--keys-file", "-"}, "hats: give --keys or --keys-file, not both (see --help)\n",
         "hats: dare --keys o --keys-file, non entrambe (vedere --help)\n"},
        {"galton", {"--clock", "25:00:00.00"}, "galton: --clock: '25:00:00.00' is not HH:MM:SS.hh (see --help)\n",
         "galton: --clock: '25:00:00.00' non è nella forma HH:MM:SS.hh (vedere --help)\n"},
        {"hats", {"--foo"}, "hats: not an option of this program: --foo (see --help)\n",
         "hats: non è un'opzione di questo programma: --foo (vedere --help)\n"},
        {"hats", {"--keys"}, "hats: --keys needs a value (see --help)\n",
         "hats: --keys richiede un valore (vedere --help)\n"},
        {"hats", {"--keys", "12{foo}"}, "hats: --keys: unknown key name {foo} at character 3 (see --help)\n",
         "hats: --keys: nome di tasto sconosciuto {foo} al carattere 3 (vedere --help)\n"},
        {"hats", {"--record", "run.gif", "--record-scale", "5"},
         "hats: --record-scale: '5' is not a whole number from 1 to 4 (see --help)\n",
         "hats: --record-scale: '5' non è un numero intero da 1 a 4 (vedere --help)\n"},
        {"galton", {"--text", "/dev/null"}, "galton: --text: '/dev/null' is a character device, not a regular file (see --help)\n",
         "galton: --text: '/dev/null' è un dispositivo a caratteri, non un file regolare (vedere --help)\n"},
        {"dice", {"--seed", "7"},
         "dice: --seed: this program seeds its generator from the time of day; choose that time with --clock "
         "HH:MM:SS.hh (see --help)\n",
         "dice: --seed: questo programma prende il seme del generatore dall'ora del giorno; scegliere quell'ora "
         "con --clock HH:MM:SS.hh (vedere --help)\n"},
    };
    for (const auto& c : cases) {
        const auto english = run_with({"LANG=C"}, c.program, c.args);
        const auto italian = run_with({"LANG=it_IT.UTF-8"}, c.program, c.args);
        EXPECT_EQ(english.exit_code, 2);
        EXPECT_EQ(italian.exit_code, 2);
        EXPECT_EQ(english.stderr_text, c.english);
        EXPECT_EQ(italian.stderr_text, c.italian);
    }
}

// What a run says at its end, in the user's language too.
TEST(Messages, NoticesAtTheEndInBothLanguages) {
    const struct {
        const char* program;
        std::vector<std::string> args;
        // Given per row, since a run that ends early has its own code, here 124, unlike the 2 of a
        // refused command line.
        int exit_code;
        const char* english;
        const char* italian;
    } cases[] = {
        {"hats", {"--headless", "--keys", "x"}, 124,
         "hats: the program waits for a key, and the key script has no more keys\n",
         "hats: il programma attende un tasto, e lo script dei tasti non ne ha più\n"},
    };
    for (const auto& c : cases) {
        const auto english = run_with({"LANG=C"}, c.program, c.args);
        const auto italian = run_with({"LANG=it_IT.UTF-8"}, c.program, c.args);
        EXPECT_EQ(english.exit_code, c.exit_code);
        EXPECT_EQ(italian.exit_code, c.exit_code);
        EXPECT_EQ(english.stderr_text, c.english);
        EXPECT_EQ(italian.stderr_text, c.italian);
    }
}

TEST(Messages, ArgumentsOfANoticeInTheirPlaces) {
    const auto r = run_with({"LANG=it_IT.UTF-8"}, "hats", {"--headless", "--seed", "random", "--keys", "{break}"});
    EXPECT_TRUE(testing_support::number_said_twice(r.stderr_text, "hats: seme ", " (--seed ",
                                                   " ripete questa esecuzione)\n", true))
        << r.stderr_text;
}

// The screens are the programs' own, in Italian whatever the language.
TEST(Messages, ScreensTheSameInEveryLanguage) {
    const auto plain = run_headless("hats", "x100\\n3\\n{wait 100}y");
    // run_headless is given no environment here, so the language is set in this process, for the
    // second run only.
    setenv("LANG", "it_IT.UTF-8", 1);
    const auto italian = run_headless("hats", "x100\\n3\\n{wait 100}y");
    unsetenv("LANG");
    // Stops the test here, since two empty screens would compare equal and prove nothing.
    ASSERT_FALSE(plain.text.empty());
    EXPECT_EQ(plain.text, italian.text);
    EXPECT_EQ(plain.screen.index, italian.screen.index);
}

// Only messages and characters follow the user's locale: numbers keep the
// point that options, --stats and written files use.
TEST(Messages, NumbersKeepThePoint) {
    if (!locale_installed("it_IT.UTF-8")) GTEST_SKIP() << "it_IT.UTF-8 is not installed (scripts/install-deps.sh --tests)";
    set_only("LC_ALL", "it_IT.UTF-8");
    pc::start_messages();
    EXPECT_EQ(std::string(std::setlocale(LC_MESSAGES, nullptr)), "it_IT.UTF-8");
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), "it_IT.UTF-8");
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "C");
    EXPECT_EQ(pc::formatted("%g", 0.5), "0.5");
    EXPECT_EQ(pc::formatted("%.1f ms", 2.5), "2.5 ms");
    EXPECT_EQ(std::string(pc::_("Usage")), "Uso");
}

// A whole run in Italian: its figures and its data file keep the point.
TEST(Messages, FiguresAndRowsOfAnItalianRunKeepThePoint) {
    if (!locale_installed("it_IT.UTF-8")) GTEST_SKIP() << "it_IT.UTF-8 is not installed (scripts/install-deps.sh --tests)";
    const std::string rows = testing::TempDir() + "messages_rows.csv";
    const auto r = run_with({"LC_ALL=it_IT.UTF-8"}, "hats",
                            {"--headless", "--keys", "x100\\n3\\n{wait 100}y", "--data", rows, "--stats"});
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(r.stderr_text.rfind("tempo del programma ", 0), 0u) << r.stderr_text;
    std::ifstream in(rows);
    std::string line, last;
    while (std::getline(in, line)) last = line;
    std::remove(rows.c_str());
    // 100,<0 or 1>,<successes>,<a digit, the point, six decimals>
    const std::string_view row(last);
    const std::size_t successes_end = row.find(',', 6);
    ASSERT_TRUE(row.substr(0, 4) == "100," && (row.substr(4, 2) == "0," || row.substr(4, 2) == "1,") &&
                successes_end != std::string_view::npos)
        << last;
    const std::string_view successes = row.substr(6, successes_end - 6), probability = row.substr(successes_end + 1);
    EXPECT_TRUE(testing_support::all_digits(successes) && probability.size() == 8 &&
                testing_support::all_digits(probability.substr(0, 1)) && probability[1] == '.' &&
                testing_support::all_digits(probability.substr(2)))
        << last;
}

TEST(Messages, StandInLocaleWhereTheNamedOneIsMissing) {
    set_only("LANG", "it_CH.UTF-8");
    pc::start_messages();
    EXPECT_EQ(std::string(std::setlocale(LC_MESSAGES, nullptr)), "C.UTF-8");
    EXPECT_EQ(std::string(std::setlocale(LC_CTYPE, nullptr)), "C.UTF-8");
    EXPECT_EQ(std::string(pc::_("Usage")), "Uso");
}

TEST(Messages, WindowTitleInItalian) {
    set_only("LANG", "it_CH.UTF-8");
    pc::start_messages();
    const struct {
        pc::window::TitleState state;
        const char* title;
    } cases[] = {
        {{"hats", 1.0, false, 0, "", ""}, "hats"},
        {{"hats", 0.5, false, 0, "", ""}, "hats - velocità 0.5x"},
        {{"hats", 1.0, true, 0, "", ""}, "hats - programma terminato"},
        {{"hats - seme 7", 1.0, true, 255, "", ""}, "hats - seme 7 - programma terminato, codice di uscita 255"},
    };
    for (const auto& c : cases) EXPECT_EQ(pc::window::window_title(c.state), c.title);
}

// A copy of hats in a folder of the test's own, with a catalogue beside it
// made from `po` (msgfmt without --check, as a hostile or careless
// catalogue would be), and another catalogue outside the catalogue folder.
class CraftedCatalogues : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(std::system(("mkdir -p " + dir_ + "/bin " + dir_ + "/share/locale/it/LC_MESSAGES " + dir_ +
                               "/elsewhere/LC_MESSAGES && cp " + bin_path("hats") + " " + dir_ + "/bin/hats")
                                  .c_str()),
                  0);
        catalogue("share/locale/it", {{"%s: %s (see --help)", "%s %s %s %s %s %s %s %s %s (vedi)"},
                                      {"not an option of this program: %s", "%d non e' un'opzione"},
                                      {"Print this help and exit", "%2$s STAMPA"},
                                      {"Print the version and exit", "STAMPA LA VERSIONE"}});
        catalogue("elsewhere", {{"Print this help and exit", "DA FUORI"}});
    }

    void catalogue(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& texts) {
        std::ofstream po(dir_ + "/crafted.po");
        po << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
        for (const auto& [english, translated] : texts) po << "\nmsgid \"" << english << "\"\nmsgstr \"" << translated << "\"\n";
        po.close();
        ASSERT_EQ(std::system(("msgfmt -o " + dir_ + "/" + folder + "/LC_MESSAGES/probability-lab.mo " + dir_ + "/crafted.po")
                                  .c_str()),
                  0);
    }

    // `variables`: one or more, separated by spaces.
    testing_support::RunResult hats(const std::string& variables, const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"/usr/bin/env", "-i", "PATH=/usr/bin:/bin"};
        std::istringstream words(variables);
        for (std::string word; words >> word;) argv.push_back(word);
        argv.push_back(dir_ + "/bin/hats");
        argv.insert(argv.end(), args.begin(), args.end());
        return run_command(argv);
    }

    testing_support::TempFolder folder_{"pc_catalogues_"};
    const std::string dir_ = folder_.path();
};

// A translation whose conversions are not the English text's is not used
// (it ended the run with SIGSEGV); one whose conversions are is.
TEST_F(CraftedCatalogues, ATranslationIsUsedOnlyWithTheEnglishTextsConversions) {
    const auto refused = hats("LANG=it", {"--bogus"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.stderr_text, "hats: not an option of this program: --bogus (see --help)\n");
    const auto help = hats("LANG=it", {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.stdout_text.find("STAMPA LA VERSIONE"), std::string::npos) << help.stdout_text;
    EXPECT_EQ(help.stdout_text.find("STAMPA\n"), std::string::npos) << "a conversion where the English has none";
    EXPECT_NE(help.stdout_text.find("Print this help and exit"), std::string::npos);
}

// A locale or language name is never a path: a catalogue outside the
// program's own folder is never read, whichever variable names it.
TEST_F(CraftedCatalogues, ALocaleNameIsNoPath) {
    for (const std::string& variable : std::vector<std::string>{"LANG=../../elsewhere", "LC_ALL=../../elsewhere", "LC_MESSAGES=../../elsewhere",
                                       "LANGUAGE=../../elsewhere", "LANG=../../elsewhere.UTF-8",
                                       "LANG=C.UTF-8 LANGUAGE=xx:../../elsewhere", "LANG=C.UTF-8 LANGUAGE=../../elsewhere", "LANG=" + dir_ + "/elsewhere"}) {
        SCOPED_TRACE(variable);
        const auto help = hats(variable, {"--help"});
        EXPECT_EQ(help.exit_code, 0);
        EXPECT_EQ(help.stdout_text.find("DA FUORI"), std::string::npos);
        EXPECT_NE(help.stdout_text.find("Usage: hats"), std::string::npos);
    }
    // The forms of a language name that are one: ll, ll_CC, with a charset
    // and a modifier.
    for (const std::string variable : {"LANG=it", "LANG=it_XX", "LANG=it_XX.UTF-8@euro", "LANG=C.UTF-8 LANGUAGE=xx:it"}) {
        SCOPED_TRACE(variable);
        EXPECT_NE(hats(variable, {"--help"}).stdout_text.find("STAMPA LA VERSIONE"), std::string::npos);
    }
}

TEST(Messages, FormattedReordersAndFillsLongTexts) {
    // "%2$s" takes the second argument wherever it stands, which lets a translation put the
    // arguments in another order than the English text.
    EXPECT_EQ(pc::formatted("%2$s %1$s", "a", "b"), "b a");
    // The result is 5002 characters long, so a buffer of a modest fixed size would cut it and lose
    // the closing ">".
    const std::string long_text(5000, 'x');
    EXPECT_EQ(pc::formatted("<%s>", long_text.c_str()), "<" + long_text + ">");
    // A result of length zero is valid and must come back as an empty string.
    EXPECT_EQ(pc::formatted("%s", ""), "");
}

}  // namespace

// A catalogue's name that is no regular file (a FIFO, which gettext would
// open and wait on for ever) leaves the program's texts in English, at once.
TEST_F(CraftedCatalogues, ACatalogueThatIsNoFileIsNotWaitedOn) {
    ASSERT_EQ(std::system(("mkdir -p " + dir_ + "/share/locale/fr/LC_MESSAGES && mkfifo " + dir_ +
                           "/share/locale/fr/LC_MESSAGES/probability-lab.mo")
                              .c_str()),
              0);
    for (const char* language : {"LANG=fr", "LANG=it"}) {
        SCOPED_TRACE(language);
        const auto refused = run_command({"/usr/bin/timeout", "10", "/usr/bin/env", "-i", language, dir_ + "/bin/hats", "--bogus"});
        EXPECT_EQ(refused.exit_code, 2);
        EXPECT_EQ(refused.stderr_text, "hats: not an option of this program: --bogus (see --help)\n");
    }
}
