// End-to-end tests of the two-dice program, run through the headless host with
// scripted keys and a fixed time of day: the prompt for the number of throws,
// the histogram's scale, the throws against an independent integer model of
// the generator, the experimental table against exact rational rounding, and
// the fixed picture pixel by pixel.

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/models.h"
#include "support/program_run.h"
#include "support/shared_run.h"

namespace {

using testing_support::blanks;
using testing_support::kTimedOut;
using testing_support::RunResult;
using testing_support::rounded_quotient;
using testing_support::run_headless;


const std::string kClock = "10:00:00.00";
const std::string kPrompt = "introdurre il numero delle prove .......    200";
const std::string kTitle = "LANCIO SIMULTANEO DI DUE DADI";

RunResult RunDice(const std::string& keys, const std::string& clock = kClock) {
    return run_headless("dice", keys, {"--clock", clock});
}

// ---------------------------------------------------------------------------
// Independent models, in integer arithmetic only.

// The generator as Randomize seeds it from `clock`, "HH:MM:SS.hh".
testing_support::GeneratorModel GeneratorAt(const std::string& clock) {
    const auto field = [&clock](std::size_t at) { return static_cast<std::uint32_t>(std::stoi(clock.substr(at, 2))); };
    return testing_support::GeneratorModel::at_time(field(0), field(3), field(6), field(9));
}

struct Throw {
    int first, second;
    int sum() const { return first + second; }
    std::string text() const {
        return std::to_string(first) + "+" + std::to_string(second) + " = " + std::to_string(sum());
    }
};

// The generator seeded from the time of day; a die is 1 + floor(6 * seed / 2^32).
class DiceModel {
public:
    explicit DiceModel(const std::string& clock) : generator_(GeneratorAt(clock)) {}
    Throw Next() {
        const int first = Die();
        return {first, Die()};
    }

private:
    int Die() { return 1 + generator_.below(6); }
    testing_support::GeneratorModel generator_;
};

struct Experiment {
    std::vector<Throw> throws;      // throws[i - 1] is throw number i
    std::vector<int> counts = std::vector<int>(13, 0);  // indexed by the sum
};

Experiment Simulate(const std::string& clock, int throwCount) {
    DiceModel model(clock);
    Experiment e;
    for (int i = 1; i <= throwCount; ++i) {
        e.throws.push_back(model.Next());
        ++e.counts[static_cast<std::size_t>(e.throws.back().sum())];
    }
    return e;
}

// a / b with two decimals, as the table shows an experimental frequency.
std::string RoundedQuotient(long long a, long long b) { return rounded_quotient(a, b, 2); }

// ---------------------------------------------------------------------------
// Where the screen puts things.

int RowOfSum(int s) { return s <= 6 ? s + 4 : s - 2; }
int LabelColumn(int s) { return s <= 6 ? 5 : 48; }
int TheoreticalColumn(int s) { return s <= 6 ? 18 : 61; }
int ExperimentalColumn(int s) { return s <= 6 ? 26 : 69; }
int WaysForSum(int s) { return 6 - (s > 7 ? s - 7 : 7 - s); }
int Left(int s) { return 40 * s + 20; }
int Right(int s) { return 40 * s + 40; }

// The documented tops of the theoretical outlines, sums 2 to 12.
const int kProfileTop[13] = {0, 0, 184, 178, 173, 167, 162, 156, 162, 167, 173, 178, 184};

// The caption "ISTOGRAMMA DELLE FREQUENZE" at (8, 14) covers these pixels.
bool InCaption(int x, int y) { return x >= 56 && x < 56 + 26 * 8 && y >= 104 && y <= 111; }

// Down the middle of the left half of every outline: lit from the base line
// up to the top that the sum's count and the scale give, and on the outline's
// top line; dark everywhere else inside the frame.
void ExpectHistogram(const RunResult& r, const std::vector<int>& counts, int scale) {
    for (int s = 2; s <= 12; ++s) {
        const int top = 190 - counts[static_cast<std::size_t>(s)] / scale;
        const int x = Left(s) + 5;
        ASSERT_GT(top, 91) << "sum " << s << " outgrew the frame";
        for (int y = 91; y <= 189; ++y) {
            if (InCaption(x, y)) continue;
            const int expected = (y >= top || y == kProfileTop[s]) ? 1 : 0;
            ASSERT_EQ(r.screen.at(x, y), expected) << "sum " << s << " at y = " << y << ", top " << top;
        }
    }
}

// The table's throw number, the display of the last throw and the eleven
// experimental frequencies, all from the model.
void ExpectTables(const RunResult& r, const Experiment& e) {
    const std::string number = std::to_string(e.throws.size());
    EXPECT_EQ(r.cells(25, 3, 8), number + blanks(8 - static_cast<int>(number.size())));
    const std::string shown = e.throws.back().text();
    EXPECT_EQ(r.cells(60, 3, 12), shown + blanks(12 - static_cast<int>(shown.size())));
    for (int s = 2; s <= 12; ++s) {
        EXPECT_EQ(r.cells(ExperimentalColumn(s), RowOfSum(s), 5),
                  " " + RoundedQuotient(e.counts[static_cast<std::size_t>(s)], static_cast<long long>(e.throws.size())))
            << "sum " << s;
    }
}

// The throws of --data's rows: numbered from 1, the sum that of the two dice.
Experiment ExperimentOfTheRows(const RunResult& r) {
    Experiment e;
    EXPECT_FALSE(r.data.empty());
    if (r.data.empty()) return e;
    EXPECT_EQ(r.data[0], (std::vector<std::string>{"throw", "first", "second", "sum"}));
    for (std::size_t i = 1; i < r.data.size(); ++i) {
        const std::vector<std::string>& row = r.data[i];
        if (row.size() != 4) {
            ADD_FAILURE() << "row " << i << " has " << row.size() << " values";
            continue;
        }
        EXPECT_EQ(row[0], std::to_string(i));
        const Throw t{std::stoi(row[1]), std::stoi(row[2])};
        EXPECT_EQ(row[3], std::to_string(t.sum())) << "row " << i;
        e.throws.push_back(t);
        ++e.counts[static_cast<std::size_t>(t.sum())];
    }
    return e;
}

// ---------------------------------------------------------------------------
// The prompt

TEST(DicePrompt, ShowsTitleAndPromptOnGreen) {
    const RunResult r = RunDice("");
    EXPECT_EQ(r.exit_code, kTimedOut);
    ASSERT_EQ(r.text.size(), 25u);
    EXPECT_EQ(r.text[0], blanks(24) + kTitle + blanks(27));
    EXPECT_EQ(r.text[11], blanks(17) + kPrompt + blanks(16));
    // Text screen: yellow (14) on green (2) where written, black where only cleared.
    ASSERT_EQ(r.screen.width, 640);
    auto cellIndices = [&](int column, int row) {
        std::vector<int> seen(16, 0);
        for (int y = 8 * (row - 1); y < 8 * row; ++y)
            for (int x = 8 * (column - 1); x < 8 * column; ++x) ++seen[r.screen.at(x, y)];
        return seen;
    };
    for (const auto& [column, row] : std::vector<std::pair<int, int>>{{25, 1}, {18, 12}, {62, 12}}) {
        const std::vector<int> seen = cellIndices(column, row);
        EXPECT_GT(seen[2], 0) << column << "," << row;
        EXPECT_GT(seen[14], 0) << column << "," << row;
        EXPECT_EQ(seen[2] + seen[14], 64) << column << "," << row;
    }
    EXPECT_EQ(cellIndices(24, 1)[0], 64);
    EXPECT_EQ(cellIndices(17, 12)[0], 64);
}

// Entries that are taken, or asked for again until a later one is taken: the
// table's throw number after the run tells which value was used.
TEST(DicePrompt, ValueTakenForTheRun) {
    struct Case {
        const char* keys;
        const char* throwsShown;
    };
    const Case cases[] = {
        {"200\n", "200"},        {"199\n300\n", "300"},  {"0\n300\n", "300"},
        {"-5\n300\n", "300"},    {"65736\n", "200"},     {"40000\n300\n", "300"},
        {"5\n300\n", "300"},     {"\n300\n", "300"},     {"500 abc\n", "500"},
        {"5 abc\n300\n", "300"},  // the rest of a rejected line is dropped, not read
        {"+250\n", "250"},       {"$12C\n", "300"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunDice(c.keys);
        EXPECT_EQ(r.exit_code, 0) << c.keys;
        EXPECT_EQ(r.cells(25, 3, 8), std::string(c.throwsShown) + "     ") << c.keys;
    }
}

// While the prompt waits: what the entry and the rewritten prompt leave on row 12.
TEST(DicePrompt, ScreenWhileWaiting) {
    struct Case {
        const char* keys;
        int column, row;
        const char* expected;
    };
    const Case cases[] = {
        {"5", 62, 12, "500  "},       // the typed 5 over the 2 of 200
        {"5\n", 62, 12, "200  "},     // rejected: the prompt is written again
        {"199\n", 18, 12, kPrompt.c_str()},
        {"40000\n", 62, 12, "20000"},  // taken as -25536; its last two digits show through
        {"-5\n", 62, 12, "200"},
        {"\n3", 1, 13, "3"},         // Enter on an empty entry goes on at the start of row 13
        {"\n3", 62, 12, "200"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunDice(c.keys);
        EXPECT_EQ(r.exit_code, kTimedOut) << c.keys;
        const std::string expected = c.expected;
        EXPECT_EQ(r.cells(c.column, c.row, static_cast<int>(expected.size())), expected) << c.keys;
    }
}

TEST(DicePrompt, NonNumberEndsWithError106BeforeTheGraphics) {
    for (const char* keys : {"abc\n", "12x\n", "2147483648\n", "199\n-\n"}) {
        const RunResult r = RunDice(keys);
        EXPECT_EQ(r.exit_code, 106) << keys;
        EXPECT_EQ(r.screen.palette.size(), 16u) << keys << ": still the text screen";
        EXPECT_EQ(r.cells(1, 13, 21), "Runtime error 106 at ") << keys;
        EXPECT_EQ(r.cells(25, 1, 29), kTitle) << keys;
    }
}

// ---------------------------------------------------------------------------
// Scale and histogram

TEST(DiceHistogram, ScaleFollowsTheNumberOfThrows) {
    struct Case {
        int throwCount, scale;
    };
    // Throws per pixel: throwCount / 200 rounded, halves up (1.5 -> 2, 2.5 -> 3).
    const Case cases[] = {{200, 1}, {299, 1}, {300, 2}, {499, 2}, {500, 3}, {32767, 164}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.throwCount);
        const RunResult r = RunDice(std::to_string(c.throwCount) + "\n");
        EXPECT_EQ(r.exit_code, 0);
        ASSERT_EQ(r.screen.width, 640);
        const Experiment e = Simulate(kClock, c.throwCount);
        ExpectTables(r, e);
        ExpectHistogram(r, e.counts, c.scale);
    }
}

// --data: a row for every throw, the model's throws, and counts that give
// the final screen's table and histogram.
TEST(DiceData, RowsAgreeWithTheFinalScreen) {
    struct Case {
        std::string clock;
        int throwCount, scale;
    };
    const Case cases[] = {{kClock, 200, 1}, {"13:45:27.31", 1000, 5}, {"23:59:59.99", 2500, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock + ", " + std::to_string(c.throwCount) + " throws");
        const RunResult r = testing_support::run_headless_with_data("dice", std::to_string(c.throwCount) + "\n",
                                                                    {"--clock", c.clock});
        EXPECT_EQ(r.exit_code, 0);
        const Experiment rows = ExperimentOfTheRows(r);
        ASSERT_EQ(rows.throws.size(), static_cast<std::size_t>(c.throwCount));
        const Experiment model = Simulate(c.clock, c.throwCount);
        for (int i = 0; i < c.throwCount; ++i) {
            ASSERT_EQ(rows.throws[i].text(), model.throws[i].text()) << "throw " << i + 1;
        }
        ExpectTables(r, rows);
        ExpectHistogram(r, rows.counts, c.scale);
    }
}

// Other times of day throw other sequences; the screen follows each.
TEST(DiceHistogram, ThrowsFollowTheSeedOfTheClock) {
    for (const std::string clock : {"13:45:27.31", "23:59:59.99", "00:00:00.00"}) {
        SCOPED_TRACE(clock);
        const RunResult r = RunDice("1000\n", clock);
        EXPECT_EQ(r.exit_code, 0);
        const Experiment e = Simulate(clock, 1000);
        ExpectTables(r, e);
        ExpectHistogram(r, e.counts, 5);
    }
}

// ---------------------------------------------------------------------------
// Throws

// Throw i takes draws 2i - 1 (first die) and 2i (second die): the display
// after each of a few consecutive runs shows that run's last throw.
TEST(DiceThrows, EachThrowTakesTheNextTwoDrawsInOrder) {
    const Experiment e = Simulate(kClock, 210);
    int unequalFaces = 0;
    for (int n = 200; n <= 210; ++n) {
        const RunResult r = RunDice(std::to_string(n) + "\n");
        const Throw& last = e.throws[static_cast<std::size_t>(n - 1)];
        unequalFaces += last.first != last.second;
        EXPECT_EQ(r.cells(60, 3, 12), last.text() + blanks(12 - static_cast<int>(last.text().size()))) << n;
    }
    EXPECT_GT(unequalFaces, 0) << "no throw here tells the two dice apart";
}

// A two-digit sum followed by a one-digit one: blanks first, so nothing of
// the longer text stays.
TEST(DiceThrows, DisplayKeepsNothingOfAnEarlierThrow) {
    const std::string clock = "13:45:27.31";
    const Experiment e = Simulate(clock, 2000);
    int n = 200;
    while (n < 2000 && !(e.throws[static_cast<std::size_t>(n - 2)].sum() >= 10 &&
                         e.throws[static_cast<std::size_t>(n - 1)].sum() <= 9))
        ++n;
    ASSERT_LT(n, 2000);
    const RunResult r = RunDice(std::to_string(n) + "\n", clock);
    const std::string shown = e.throws[static_cast<std::size_t>(n - 1)].text();
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(r.cells(60, 3, 12), shown + blanks(5));
}

// Ties of the two-decimal rounding: with 200 throws every odd count is a tie
// (reduced denominator with a factor 5, so it goes down); with 1000 throws a
// count of 125 or 375 goes up (1/8, 3/8) and other counts ending in 5 go down.
TEST(DiceThrows, ExperimentalValuesRoundTiesByTheDenominator) {
    for (int n : {200, 1000}) {
        SCOPED_TRACE(n);
        const Experiment e = Simulate(kClock, n);
        int ties = 0;
        for (int s = 2; s <= 12; ++s) ties += (e.counts[static_cast<std::size_t>(s)] * 100 * 2) % n == 0 &&
                                                 (e.counts[static_cast<std::size_t>(s)] * 100) % n != 0;
        EXPECT_GT(ties, 0) << "this run has no tie to round";
        const RunResult r = RunDice(std::to_string(n) + "\n");
        ExpectTables(r, e);
    }
}

TEST(DiceThrows, LongestRunEndsNormally) {
    const RunResult r = RunDice("32767\n", "12:34:56.78");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.cells(25, 3, 8), "32767   ");
    const Experiment e = Simulate("12:34:56.78", 32767);
    ExpectTables(r, e);
    ExpectHistogram(r, e.counts, 164);
}

// ---------------------------------------------------------------------------
// The fixed picture

class DiceScreen : public testing_support::SharedRun<DiceScreen> {
public:
    static RunResult MakeRun() { return RunDice("1000\n"); }
};

TEST_F(DiceScreen, TwoColourScreen) {
    EXPECT_EQ(R().exit_code, 0);
    ASSERT_EQ(R().screen.width, 640);
    ASSERT_EQ(R().screen.height, 200);
    EXPECT_EQ(R().screen.palette, (std::vector<std::uint32_t>{0x000000, 0xFFFFFF}));
}

TEST_F(DiceScreen, Texts) {
    struct Case {
        int column, row;
        std::string text;
    };
    std::vector<Case> cases = {
        {24, 1, " " + kTitle + " "},
        {5, 3, "numero estrazioni  "},
        {47, 3, "somma facce "},
        {18, 5, " teor.   sperim. "},
        {61, 4, " teor.   sperim. "},
        {3, 12, " .5 "},
        {3, 18, " .25 "},
        {3, 23, " .05 "},
        {7, 14, " ISTOGRAMMA DELLE FREQUENZE "},
        {1, 25, blanks(13) + "2    3    4    5    6    7    8    9    10   11   12" + blanks(15)},
    };
    for (int s = 2; s <= 12; ++s) {
        cases.push_back({LabelColumn(s), RowOfSum(s), "prob.esce " + std::to_string(s) + " "});
        cases.push_back({TheoreticalColumn(s), RowOfSum(s), " " + RoundedQuotient(WaysForSum(s), 36) + " "});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(R().cells(c.column, c.row, static_cast<int>(c.text.size())), c.text) << c.column << "," << c.row;
    }
    // The theoretical column as documented.
    EXPECT_EQ(R().cells(18, 10, 5), " 0.14");
    EXPECT_EQ(R().cells(61, 5, 5), " 0.17");
    EXPECT_EQ(R().cells(61, 10, 5), " 0.03");
}

TEST_F(DiceScreen, BoxesAndChartFrame) {
    struct Rect {
        int x1, y1, x2, y2;
    };
    for (const Rect& b : {Rect{10, 10, 320, 80}, Rect{321, 10, 630, 80}, Rect{50, 90, 590, 190}}) {
        for (int x = b.x1; x <= b.x2; ++x) {
            EXPECT_EQ(Px(x, b.y1), 1) << x;
            EXPECT_EQ(Px(x, b.y2), 1) << x;
        }
        for (int y = b.y1; y <= b.y2; ++y) {
            EXPECT_EQ(Px(b.x1, y), 1) << y;
            EXPECT_EQ(Px(b.x2, y), 1) << y;
        }
        EXPECT_EQ(Px(b.x1 - 1, b.y1 - 1), 0);
        EXPECT_EQ(Px(b.x2 + 1, b.y2 + 1), 0);
    }
    EXPECT_EQ(Px(49, 90), 0) << "the frame's top edge has no mark";
    EXPECT_EQ(Px(591, 90), 0);
}

TEST_F(DiceScreen, ProbabilityMarks) {
    for (int y = 85; y <= 195; ++y) {
        const bool mark = y >= 100 && y <= 190 && y % 10 == 0;
        EXPECT_EQ(Px(49, y), mark ? 1 : 0) << y;
        EXPECT_EQ(Px(48, y), 0) << y;
        if (y > 90 && y < 190) {
            EXPECT_EQ(Px(51, y), mark ? 1 : 0) << y;
        }
    }
}

// Each outline: two sides from the base line to its top and the top line
// between them; the right half inside it stays dark (the histogram fills
// only the left half).
TEST_F(DiceScreen, TheoreticalProfiles) {
    for (int s = 2; s <= 12; ++s) {
        SCOPED_TRACE(s);
        const int h = kProfileTop[s];
        // The top as the real arithmetic computes it: trunc(190 - 200 * ways / 36).
        EXPECT_EQ(h, (190 * 36 - 200 * WaysForSum(s)) / 36);
        for (int x = Left(s); x <= Right(s); ++x) EXPECT_EQ(Px(x, h), 1) << x;
        for (int y = h; y <= 190; ++y) {
            EXPECT_EQ(Px(Left(s), y), 1) << y;
            EXPECT_EQ(Px(Right(s), y), 1) << y;
        }
        EXPECT_EQ(Px(Right(s), h - 1), 0);  // (the left side may have a histogram above it)
        EXPECT_EQ(Px(Left(s) - 1, 150), 0);
        EXPECT_EQ(Px(Right(s) + 1, 150), 0);
        for (int y = h + 1; y < 190; ++y)
            for (int x = Left(s) + 11; x < Right(s); ++x) ASSERT_EQ(Px(x, y), 0) << x << "," << y;
    }
}

}  // namespace
