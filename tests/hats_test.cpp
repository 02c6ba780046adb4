// End-to-end tests of the hat problem, run through the headless host with
// scripted keys and virtual time: the prompts, the dealing and the trials,
// the final screen cell by cell and pixel by pixel, and the program's time.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/models.h"
#include "support/program_run.h"
#include "support/text_checks.h"

namespace {

using testing_support::blanks;
using testing_support::kTimedOut;
using testing_support::RunResult;
using testing_support::run_headless;
using testing_support::all_digits;
using testing_support::all_hex_digits;


const std::string kTrialsPrompt = "NUMERO DELLE PROVE... 100 -   ";
const std::string kFriendsPrompt = "NUMERO DEGLI AMICI 3..14  ";
const std::string kGraphTitle = "IL PROBLEMA DEI CAPPELLI  I";

// The title key, both entries, then (after a while) the key that ends the final wait.
std::string FullRun(int trials, int friends) {
    return "x" + std::to_string(trials) + "\n" + std::to_string(friends) + "\n{wait 10}y";
}

RunResult RunHats(const std::string& keys, const std::vector<std::string>& extra = {}) {
    return run_headless("hats", keys, extra);
}

// An independent model of the dealing, in integer arithmetic: the generator's
// state s from 0 (or a chosen seed), and j = i + floor(s * (n - i + 1) / 2^32)
// for every step.
class DealingModel {
public:
    explicit DealingModel(int n, std::uint32_t seed = 0) : n_(n), generator_(seed) {}

    // The first n letters in a fresh random order, as the screen spaces them.
    std::string Shuffle() {
        std::string row;
        for (int i = 0; i < n_; ++i) row += static_cast<char>('A' + i);
        for (int i = 0; i < n_; ++i) {
            const int j = i + generator_.below(n_ - i);
            std::swap(row[static_cast<std::size_t>(i)], row[static_cast<std::size_t>(j)]);
        }
        return Spaced(row);
    }

private:
    static std::string Spaced(const std::string& row) {
        std::string spaced;
        for (char c : row) spaced += std::string(spaced.empty() ? "" : " ") + c;
        return spaced;
    }
    int n_;
    testing_support::GeneratorModel generator_;
};

// ---------------------------------------------------------------------------
// Title and prompts

TEST(HatsPrompts, TitleScreenWaitsForAKey) {
    const RunResult r = RunHats("");
    EXPECT_EQ(r.exit_code, kTimedOut);
    ASSERT_EQ(r.text.size(), 25u);
    for (int row = 1; row <= 25; ++row) {
        const std::string expected =
            row == 15 ? blanks(29) + "IL PROBLEMA DEI CAPPELLI  caso 1 " + blanks(18) : blanks(80);
        EXPECT_EQ(r.text[static_cast<std::size_t>(row - 1)], expected) << "row " << row;
    }
}

TEST(HatsPrompts, AnyTitleKeyClearsTheScreenForTheFirstPrompt) {
    for (const std::string key : {"x", "\n", "{esc}", "{f1}"}) {
        const RunResult r = RunHats(key);
        EXPECT_EQ(r.exit_code, kTimedOut) << key;
        ASSERT_EQ(r.text.size(), 25u) << key;
        for (int row = 1; row <= 25; ++row) {
            const std::string expected = row == 8 ? blanks(19) + kTrialsPrompt + blanks(31) : blanks(80);
            EXPECT_EQ(r.text[static_cast<std::size_t>(row - 1)], expected) << key << " row " << row;
        }
    }
}

struct EntryCase {
    const char* entry;
    bool accepted;
};

// The first prompt takes 100 to 32766, as the low 16 bits of the number typed.
TEST(HatsPrompts, TrialCountRange) {
    const EntryCase cases[] = {
        {"99", false},     {"100", true},    {"32766", true}, {"32767", false}, {"0", false},
        {"-1", false},     {"-32768", false}, {"+150", true},  {"65636", true},  {"40000", false},
        {"$64", true},     {"$63", false},
    };
    for (const EntryCase& c : cases) {
        const RunResult r = RunHats(std::string("x") + c.entry + "\n");
        EXPECT_EQ(r.exit_code, kTimedOut) << c.entry;
        EXPECT_EQ(r.cells(20, 8, 30), kTrialsPrompt) << c.entry;
        EXPECT_EQ(r.cells(20, 10, 26), c.accepted ? kFriendsPrompt : blanks(26)) << c.entry;
    }
}

// The second prompt takes 3 to 14; an accepted count goes on to the graphics screen.
TEST(HatsPrompts, FriendCountRange) {
    const EntryCase cases[] = {
        {"2", false}, {"3", true}, {"14", true}, {"15", false}, {"0", false}, {"-3", false}, {"65539", true},
    };
    for (const EntryCase& c : cases) {
        const RunResult r = RunHats(std::string("x100\n") + c.entry + "\n");
        EXPECT_EQ(r.exit_code, kTimedOut) << c.entry;
        if (c.accepted) {
            EXPECT_EQ(r.cells(30, 1, 27), kGraphTitle) << c.entry;
        } else {
            EXPECT_EQ(r.cells(20, 10, 26), kFriendsPrompt) << c.entry;
            EXPECT_EQ(r.cells(30, 1, 27), blanks(27)) << c.entry;
        }
    }
}

// 65636 wraps to 100, and the run then makes exactly 100 trials.
TEST(HatsPrompts, WrappedEntryRunsThatManyTrials) {
    const RunResult r = RunHats("x65636\n3\n{wait 10}y");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.cells(66, 4, 6), "100   ");
    EXPECT_EQ(r.cells(66, 6, 4), "20  ");
}

// The prompt is written again over itself; what the new entry does not cover stays.
TEST(HatsPrompts, EarlierEntryShowsThroughARepeatedPrompt) {
    const RunResult r = RunHats("x-5000\n99\n");
    EXPECT_EQ(r.exit_code, kTimedOut);
    EXPECT_EQ(r.text[7], blanks(19) + kTrialsPrompt + "99000" + blanks(26));
    EXPECT_EQ(r.text[8], blanks(80));
    EXPECT_EQ(r.text[9], blanks(80));
}

// Enter alone moves to the next row, and the entry goes on there.
TEST(HatsPrompts, EnterOnAnEmptyLineGoesOnBelow) {
    const RunResult r = RunHats("x\n150\n");
    EXPECT_EQ(r.exit_code, kTimedOut);
    EXPECT_EQ(r.text[7], blanks(19) + kTrialsPrompt + blanks(31));
    EXPECT_EQ(r.text[8], "150" + blanks(77));
    EXPECT_EQ(r.text[9], blanks(19) + kFriendsPrompt + blanks(35));
}

// The number after the first one on the line feeds the second prompt.
TEST(HatsPrompts, TwoNumbersOnOneLine) {
    const RunResult r = RunHats("x150 7\n{wait 100}y");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.cells(5, 3, 28), "  SIMULAZIONE :  n. amici 7 ");
    EXPECT_EQ(r.cells(66, 4, 4), "150 ");
}

// "Runtime error 106 at SSSS:OOOO." in the row, its address in hexadecimal.
bool ShowsRuntimeError106(const std::string& row) {
    const std::string lead = "Runtime error 106 at ";
    for (std::size_t at = row.find(lead); at != std::string::npos; at = row.find(lead, at + 1)) {
        const std::string_view address = std::string_view(row).substr(at + lead.size(), 10);
        if (address.size() == 10 && all_hex_digits(address.substr(0, 4)) && address[4] == ':' &&
            all_hex_digits(address.substr(5, 4)) && address[9] == '.')
            return true;
    }
    return false;
}

struct BadEntryCase {
    const char* keys;
    int message_row;  // where the cursor stands when the entry is read
};

TEST(HatsPrompts, NonNumberEndsWithRuntimeError106) {
    const BadEntryCase cases[] = {
        {"xabc\n", 9}, {"x12a\n", 9}, {"x2147483648\n", 9}, {"x-\n", 9}, {"x100\n3x\n", 11}, {"x100 $g\n", 10},
    };
    for (const BadEntryCase& c : cases) {
        const RunResult r = RunHats(c.keys);
        EXPECT_EQ(r.exit_code, 106) << c.keys;
        ASSERT_EQ(r.text.size(), 25u) << c.keys;
        EXPECT_TRUE(ShowsRuntimeError106(r.text[static_cast<std::size_t>(c.message_row - 1)]))
            << c.keys << ": [" << r.text[static_cast<std::size_t>(c.message_row - 1)] << "]";
    }
}

// ---------------------------------------------------------------------------
// Dealing and trials (the generator starts from 0 on every run)

TEST(HatsTrials, HatsRowDealtFromTheInitialGenerator) {
    const std::pair<int, std::string> cases[] = {
        {3, "A B C"}, {4, "A B D C"}, {5, "A B E D C"}, {14, "A B M F G L I E K D H C J N"},
    };
    for (const auto& [friends, hats] : cases) {
        const RunResult r = RunHats(FullRun(100, friends));
        EXPECT_EQ(r.exit_code, 0) << friends;
        EXPECT_EQ(r.cells(13, 6, 28), hats + blanks(28 - static_cast<int>(hats.size()))) << friends;
    }
}

// --seed N starts the generator from N: the first row is dealt from there.
TEST(HatsTrials, HatsRowDealtFromTheChosenSeed) {
    const std::pair<int, std::uint32_t> cases[] = {{5, 1}, {14, 7}, {14, 4294967295u}, {9, 2147483648u}};
    for (const auto& [friends, seed] : cases) {
        const std::string label = std::to_string(friends) + " friends, seed " + std::to_string(seed);
        const std::string hats = DealingModel(friends, seed).Shuffle();
        const RunResult r = RunHats(FullRun(100, friends), {"--seed", std::to_string(seed)});
        EXPECT_EQ(r.exit_code, 0) << label;
        EXPECT_EQ(r.cells(13, 6, 28), hats + blanks(28 - static_cast<int>(hats.size()))) << label;
    }
}

struct FinalCountsCase {
    int friends;
    int trials;
    std::string successes;  // at (66, 6); blank when no trial succeeded
    std::string experimental;
};

// The counters after whole runs; every success costs a 2000 ms pause, and the trials nothing else.
TEST(HatsTrials, CountsAndTimeAfterAWholeRun) {
    const FinalCountsCase cases[] = {
        {3, 100, "20", "0.200000"},      {4, 640, "17", "0.026562"},     {3, 32766, "5426", "0.165598"},
        {4, 32766, "1363", "0.041598"}, {5, 32766, "259", "0.007905"},  {6, 32766, "44", "0.001343"},
        {7, 32766, "9", "0.000275"},     {8, 32766, "1", "0.000031"},    {9, 32766, "", "0.000000"},
        {14, 32766, "", "0.000000"},
    };
    for (const FinalCountsCase& c : cases) {
        const std::string label = std::to_string(c.friends) + " friends, " + std::to_string(c.trials) + " trials";
        const RunResult r = RunHats(FullRun(c.trials, c.friends), {"--stats"});
        EXPECT_EQ(r.exit_code, 0) << label;
        const std::string trials = std::to_string(c.trials);
        EXPECT_EQ(r.cells(66, 4, 8), trials + blanks(8 - static_cast<int>(trials.size()))) << label;
        EXPECT_EQ(r.cells(66, 6, 8), c.successes + blanks(8 - static_cast<int>(c.successes.size()))) << label;
        EXPECT_EQ(r.cells(66, 8, 9), c.experimental + " ") << label;
        // Without a success the trials take no time, and the final wait lasts until the key at 10 ms.
        const int count = c.successes.empty() ? 0 : std::stoi(c.successes);
        const int program_ms = count == 0 ? 10 : 2000 * count;
        EXPECT_NE(r.stderr_text.find("program time " + std::to_string(program_ms) + " ms"), std::string::npos)
            << label << ": " << r.stderr_text;
    }
}

// --data against the counters: a row for every trial, numbered from 1, the
// successes counted up from the success flags, each probability the
// successes over the trial to 6 decimals (within half a millionth, checked
// in integers), and the last row as the counters show it.
void ExpectRowsAgreeWithTheCounters(const RunResult& r, int trials) {
    ASSERT_EQ(r.data.size(), static_cast<std::size_t>(trials) + 1);
    EXPECT_EQ(r.data[0], (std::vector<std::string>{"trial", "success", "successes", "experimental_probability"}));
    long long successes = 0;
    for (int trial = 1; trial <= trials; ++trial) {
        const std::vector<std::string>& row = r.data[static_cast<std::size_t>(trial)];
        ASSERT_EQ(row.size(), 4u) << "trial " << trial;
        EXPECT_EQ(row[0], std::to_string(trial));
        ASSERT_TRUE(row[1] == "0" || row[1] == "1") << "trial " << trial << ": " << row[1];
        successes += row[1] == "1";
        EXPECT_EQ(row[2], std::to_string(successes)) << "trial " << trial;
        // 0 or 1, a point and six decimals.
        const std::string& probability = row[3];
        ASSERT_TRUE(probability.size() == 8 && (probability[0] == '0' || probability[0] == '1') &&
                    probability[1] == '.' && all_digits(probability.substr(2)))
            << "trial " << trial << ": " << probability;
        const long long millionths = (probability[0] - '0') * 1000000LL + std::stoll(probability.substr(2));
        const long long twice_off = 2 * std::llabs(millionths * trial - successes * 1000000);
        EXPECT_LE(twice_off, trial) << "trial " << trial << ": " << row[3];
    }
    const std::vector<std::string>& last = r.data.back();
    EXPECT_EQ(r.cells(66, 4, static_cast<int>(last[0].size()) + 1), last[0] + " ");
    const std::string shown_successes = successes == 0 ? "" : last[2];
    EXPECT_EQ(r.cells(66, 6, static_cast<int>(shown_successes.size()) + 1), shown_successes + " ");
    EXPECT_EQ(r.cells(66, 8, static_cast<int>(last[3].size()) + 1), last[3] + " ");
}

TEST(HatsData, RowsAgreeWithTheFinalScreen) {
    struct Case {
        int friends, trials;
        std::vector<std::string> extra;
    };
    const Case cases[] = {{3, 100, {}}, {4, 640, {}}, {9, 300, {}}, {3, 100, {"--seed", "7"}}, {5, 2000, {"--seed", "12345"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.friends) + " friends, " + std::to_string(c.trials) + " trials" +
                     (c.extra.empty() ? "" : ", seed " + c.extra[1]));
        const RunResult r = testing_support::run_headless_with_data("hats", FullRun(c.trials, c.friends), c.extra);
        EXPECT_EQ(r.exit_code, 0);
        ExpectRowsAgreeWithTheCounters(r, c.trials);
    }
}

// A Break in the pause of a success cuts that trial off: the rows end with
// the trial before, which is what the counters still show.
TEST(HatsData, ABreakRunEndsWithTheLastFinishedTrial) {
    const std::pair<int, int> cases[] = {{3, 2}, {3, 20}, {4, 2}};  // friends, k-th success
    for (const auto& [friends, success] : cases) {
        SCOPED_TRACE(std::to_string(friends) + " friends, success " + std::to_string(success));
        const std::string keys =
            "x32766\n" + std::to_string(friends) + "\n{wait " + std::to_string(2000 * success - 1000) + "}{break}";
        const RunResult r = testing_support::run_headless_with_data("hats", keys);
        EXPECT_EQ(r.exit_code, 255);
        ASSERT_GE(r.data.size(), 2u);
        const std::vector<std::string>& last = r.data.back();
        EXPECT_EQ(last[2], std::to_string(success - 1));
        EXPECT_EQ(r.cells(66, 4, static_cast<int>(last[0].size()) + 1), last[0] + " ");
        EXPECT_EQ(r.cells(66, 8, static_cast<int>(last[3].size())), last[3]);
    }
}

struct PauseCase {
    int friends;
    int success;       // the k-th success of the run
    int trial;         // the trial that brings it
    std::string shown; // the experimental probability of the trial before
};

// A Break sent during the pause of the k-th success stops the run at the
// success count's output: the screen still shows the trial before, and the
// rows of the successful trial agree.
TEST(HatsTrials, SuccessesComeAtTheirTrials) {
    const PauseCase cases[] = {
        {3, 1, 1, ""},          {3, 2, 2, "1.000000"},  {3, 3, 8, "0.285714"},  {3, 4, 13, "0.250000"},
        {3, 20, 98, "0.195876"}, {4, 1, 10, "0.000000"}, {4, 2, 40, "0.025641"}, {5, 1, 32, "0.000000"},
        {6, 1, 445, "0.000000"}, {7, 1, 1513, "0.000000"}, {8, 1, 17669, "0.000000"},
    };
    for (const PauseCase& c : cases) {
        const std::string label = std::to_string(c.friends) + " friends, success " + std::to_string(c.success);
        const std::string keys =
            "x32766\n" + std::to_string(c.friends) + "\n{wait " + std::to_string(2000 * c.success - 1000) + "}{break}";
        const RunResult r = RunHats(keys, {"--stats"});
        EXPECT_EQ(r.exit_code, 255) << label;
        const std::string before = c.trial == 1 ? "" : std::to_string(c.trial - 1);
        EXPECT_EQ(r.cells(66, 4, 6), before + blanks(6 - static_cast<int>(before.size()))) << label;
        EXPECT_EQ(r.cells(66, 8, 8), c.shown.empty() ? blanks(8) : c.shown) << label;
        EXPECT_EQ(r.cells(66, 6, 2), "^C") << label;
        EXPECT_EQ(r.cells(13, 8, 2 * c.friends - 1), r.cells(13, 6, 2 * c.friends - 1)) << label;
        EXPECT_NE(r.stderr_text.find("program time " + std::to_string(2000 * c.success) + " ms"), std::string::npos)
            << label << ": " << r.stderr_text;
    }
}

// A key typed while the trials run is waiting when they end: no time passes after the last trial.
TEST(HatsTrials, KeyTypedDuringTheTrialsEndsTheFinalWait) {
    const RunResult r = RunHats("x100\n3\n{wait 10}y", {"--stats"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.stderr_text.find("program time 40000 ms"), std::string::npos) << r.stderr_text;
}

TEST(HatsTrials, TheoreticalProbability) {
    const std::pair<int, const char*> cases[] = {
        {3, "0.166667"}, {4, "0.041667"}, {5, "0.008333"}, {6, "0.001389"},  {7, "0.000198"},
        {8, "0.000025"}, {9, "0.000003"}, {10, "0.000000"}, {14, "0.000000"},
    };
    for (const auto& [friends, written] : cases) {
        const RunResult r = RunHats(FullRun(100, friends));
        EXPECT_EQ(r.cells(66, 10, 9), std::string(written) + " ") << friends;
    }
}

// ---------------------------------------------------------------------------
// The final screen, cell by cell and pixel by pixel

struct FinalScreenCase {
    int friends;
    int trials;
    std::string successes;
    std::string experimental;
    std::string theoretical;
    int bar_height;
    int level;             // of the last level line; -1 when none was drawn
    bool top_edge_cleared; // a line at level 100 was replaced
};

const FinalScreenCase kFinalScreens[] = {
    {7, 150, "", "0.000000", "0.000198", 0, -1, false},
    {3, 100, "20", "0.200000", "0.166667", 16, 20, true},
    {4, 100, "2", "0.020000", "0.041667", 4, 5, false},
};

void Put(std::vector<std::string>& grid, int column, int row, const std::string& text) {
    grid[static_cast<std::size_t>(row - 1)].replace(static_cast<std::size_t>(column - 1), text.size(), text);
}

std::vector<std::string> ExpectedGrid(const FinalScreenCase& c) {
    DealingModel model(c.friends);
    const std::string hats = model.Shuffle();
    std::string friends;
    for (int t = 1; t <= c.trials; ++t) friends = model.Shuffle();

    std::vector<std::string> grid(25, blanks(80));
    Put(grid, 30, 1, kGraphTitle);
    Put(grid, 5, 3, "  SIMULAZIONE :  n. amici " + std::to_string(c.friends));
    Put(grid, 3, 6, "cappelli");
    Put(grid, 13, 6, hats);
    Put(grid, 3, 8, "amici   ");
    Put(grid, 13, 8, friends);
    Put(grid, 55, 3, "  SITUAZIONE  ");
    Put(grid, 45, 4, "Esperimenti n.  " + std::string(5, ' ') + std::to_string(c.trials));
    Put(grid, 45, 6, "Successi    n.  " + std::string(5, ' ') + c.successes);
    Put(grid, 45, 8, "PROB. SPERIMENTALE = " + c.experimental);
    Put(grid, 45, 10, "PROBAB.   TEORICA  = " + c.theoretical);
    Put(grid, 11, 12, "1");
    Put(grid, 10, 18, "1/2");
    Put(grid, 1, 14, "probabilita`");
    Put(grid, 1, 15, "che tutti");
    Put(grid, 1, 16, "ritornino in");
    Put(grid, 1, 20, "possesso del");
    Put(grid, 1, 21, "proprio ");
    Put(grid, 1, 22, "cappello");
    Put(grid, 27, 25, "teorica");
    Put(grid, 45, 25, "sperimentale");
    return grid;
}

// The lines of the picture; none of them passes through a cell holding text.
class Raster {
public:
    Raster() : pixels_(640 * 200, 0) {}
    void HLine(int x1, int x2, int y, std::uint8_t v) {
        for (int x = x1; x <= x2; ++x) pixels_[static_cast<std::size_t>(y * 640 + x)] = v;
    }
    void VLine(int x, int y1, int y2, std::uint8_t v) {
        for (int y = y1; y <= y2; ++y) pixels_[static_cast<std::size_t>(y * 640 + x)] = v;
    }
    void Frame(int x1, int y1, int x2, int y2) {
        HLine(x1, x2, y1, 1);
        HLine(x1, x2, y2, 1);
        VLine(x1, y1, y2, 1);
        VLine(x2, y1, y2, 1);
    }
    std::uint8_t at(int x, int y) const { return pixels_[static_cast<std::size_t>(y * 640 + x)]; }

private:
    std::vector<std::uint8_t> pixels_;
};

Raster ExpectedLines(const FinalScreenCase& c) {
    Raster lines;
    lines.Frame(10, 10, 320, 80);
    lines.Frame(321, 10, 630, 80);
    lines.Frame(100, 90, 540, 190);
    for (int y = 190; y >= 100; y -= 10) lines.HLine(99, 101, y, 1);
    const int top = 190 - c.bar_height;
    lines.VLine(200, top, 190, 1);
    lines.HLine(200, 300, top, 1);
    lines.VLine(300, top, 190, 1);
    if (c.level >= 0) {
        lines.HLine(350, 450, 190, 0);  // erased by the first success, from level 0
        if (c.top_edge_cleared) lines.HLine(350, 450, 90, 0);
        lines.HLine(350, 450, 190 - c.level, 1);
    }
    return lines;
}

TEST(HatsScreen, FinalTextGrid) {
    for (const FinalScreenCase& c : kFinalScreens) {
        const RunResult r = RunHats(FullRun(c.trials, c.friends));
        EXPECT_EQ(r.exit_code, 0) << c.friends;
        ASSERT_EQ(r.text.size(), 25u);
        const std::vector<std::string> expected = ExpectedGrid(c);
        for (int row = 1; row <= 25; ++row) {
            EXPECT_EQ(r.text[static_cast<std::size_t>(row - 1)], expected[static_cast<std::size_t>(row - 1)])
                << c.friends << " friends, row " << row;
        }
    }
}

// Outside the cells holding text, the picture is exactly its lines; every
// cell holding text shows some of its glyph.
TEST(HatsScreen, FinalPicture) {
    for (const FinalScreenCase& c : kFinalScreens) {
        const RunResult r = RunHats(FullRun(c.trials, c.friends));
        ASSERT_EQ(r.screen.width, 640);
        ASSERT_EQ(r.screen.height, 200);
        ASSERT_EQ(r.text.size(), 25u);
        const Raster lines = ExpectedLines(c);
        int wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 640; ++x) {
                if (r.text[static_cast<std::size_t>(y / 8)][static_cast<std::size_t>(x / 8)] != ' ') continue;
                if (r.screen.at(x, y) != lines.at(x, y) && ++wrong <= 10) {
                    ADD_FAILURE() << c.friends << " friends: pixel (" << x << ", " << y << ") is "
                                  << int{r.screen.at(x, y)} << ", expected " << int{lines.at(x, y)};
                }
            }
        }
        EXPECT_EQ(wrong, 0) << c.friends << " friends";
        for (int row = 0; row < 25; ++row) {
            for (int column = 0; column < 80; ++column) {
                if (r.text[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] == ' ') continue;
                int lit = 0;
                for (int y = 8 * row; y < 8 * row + 8; ++y)
                    for (int x = 8 * column; x < 8 * column + 8; ++x) lit += r.screen.at(x, y);
                EXPECT_GT(lit, 0) << "cell (" << column + 1 << ", " << row + 1 << ")";
            }
        }
    }
}

struct LevelCase {
    const char* what;
    int friends;
    int success;      // a Break during this success's pause stops the run
    int line_y;       // the level line drawn last before it
    bool top_cleared; // the top edge between x = 350 and 450
};

// How the level line moves, and the edge stretches that its erasing clears.
TEST(HatsScreen, LevelLineAndClearedEdges) {
    const LevelCase cases[] = {
        {"after trial 1, on the top edge", 3, 2, 90, false},
        {"after trial 8 (37.5 rounds up)", 3, 4, 152, true},
        {"after trial 10, 4 friends", 4, 2, 180, false},
        {"after trial 32, 5 friends", 5, 2, 187, false},
        {"after trial 445, 6 friends, on the bottom edge", 6, 2, 190, false},
        {"after trial 13600 (2244/13600 cut below 16.5)", 3, 2245, 174, true},
    };
    for (const LevelCase& c : cases) {
        const RunResult r =
            RunHats("x32766\n" + std::to_string(c.friends) + "\n{wait " + std::to_string(2000 * c.success - 1000) + "}{break}");
        ASSERT_EQ(r.screen.width, 640) << c.what;
        for (int x = 350; x <= 450; ++x) {
            EXPECT_EQ(r.screen.at(x, c.line_y), 1) << c.what << " x " << x;
            if (c.line_y != 190) {
                EXPECT_EQ(r.screen.at(x, 190), 0) << c.what << " x " << x;
            }
            if (c.line_y != 90) {
                EXPECT_EQ(r.screen.at(x, 90), c.top_cleared ? 0 : 1) << c.what << " x " << x;
            }
        }
        for (int y = 91; y <= 189; ++y) {
            if (y != c.line_y) {
                EXPECT_EQ(r.screen.at(400, y), 0) << c.what << " y " << y;
            }
        }
        for (int x : {349, 451}) {
            EXPECT_EQ(r.screen.at(x, 190), 1) << c.what << " x " << x;
            EXPECT_EQ(r.screen.at(x, 90), 1) << c.what << " x " << x;
            if (c.line_y != 90 && c.line_y != 190) {
                EXPECT_EQ(r.screen.at(x, c.line_y), 0) << c.what << " x " << x;
            }
        }
    }
}

TEST(HatsScreen, TheoreticalBar) {
    const std::pair<int, int> cases[] = {{3, 174}, {4, 186}, {5, 190}};
    for (const auto& [friends, top] : cases) {
        const RunResult r = RunHats(FullRun(100, friends));
        ASSERT_EQ(r.screen.width, 640) << friends;
        for (int x = 200; x <= 300; ++x) EXPECT_EQ(r.screen.at(x, top), 1) << friends << " x " << x;
        for (int y = top; y <= 190; ++y) {
            EXPECT_EQ(r.screen.at(200, y), 1) << friends << " y " << y;
            EXPECT_EQ(r.screen.at(300, y), 1) << friends << " y " << y;
            if (y > top && y < 190) {
                EXPECT_EQ(r.screen.at(250, y), 0) << friends << " y " << y;
            }
        }
        for (int x : {200, 250, 300}) EXPECT_EQ(r.screen.at(x, top - 1), 0) << friends << " x " << x;
    }
}

}  // namespace
