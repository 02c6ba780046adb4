// End-to-end tests of the Galton board, run through the headless host with
// scripted keys and virtual time: the prompt for the number of balls, the
// board pixel by pixel, the falls against an independent integer model of the
// generator, the piles, labels and polygon, and what the flashes of settling
// balls clear once a pile has grown up among the pins.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/models.h"
#include "support/program_run.h"
#include "support/shared_run.h"

namespace {

using testing_support::blanks;
using testing_support::kTimedOut;
using testing_support::program_time_ms;
using testing_support::RunResult;
using testing_support::run_headless;

constexpr int kBreak = 255;

using Pixel = std::pair<int, int>;  // (x, y)
using PixelSet = std::set<Pixel>;

RunResult RunGalton(const std::string& keys) { return run_headless("galton", keys, {"--stats"}); }

// ---------------------------------------------------------------------------
// Independent models, in integer arithmetic only.

// The generator from its initial state 0 (or a chosen seed); a draw is below
// 1/2 exactly when the top bit of the new state is 0, and then the ball goes
// left.
class FallModel {
public:
    explicit FallModel(std::uint32_t seed = 0) : generator_(seed) {}
    std::string NextPath() {
        std::string path;
        for (int level = 1; level <= 7; ++level) path += generator_.below_half() ? 'L' : 'R';
        return path;
    }

private:
    testing_support::GeneratorModel generator_;
};

int BinOfPath(const std::string& path) {
    int rights = 0;
    for (char c : path) rights += c == 'R';
    return rights + 1;
}

struct BallRun {
    std::vector<int> bins;                        // bins[n - 1]: bin of ball n
    std::vector<int> counts = std::vector<int>(9, 0);  // indexed by bin, 1 to 8
};

BallRun SimulateBalls(int ballCount, std::uint32_t seed = 0) {
    FallModel model(seed);
    BallRun run;
    for (int n = 1; n <= ballCount; ++n) {
        run.bins.push_back(BinOfPath(model.NextPath()));
        ++run.counts[static_cast<std::size_t>(run.bins.back())];
    }
    return run;
}

int Centre(int bin) { return 70 + 20 * bin; }

// The k-th ball of a bin (k from 1) as a pile pixel.
Pixel PilePixel(int bin, int k) { return {Centre(bin) - 4 + 2 * ((k - 1) % 4), 175 - (k - 1) / 4}; }

PixelSet PilePixels(const std::vector<int>& counts) {
    PixelSet pile;
    for (int bin = 1; bin <= 8; ++bin)
        for (int k = 1; k <= counts[static_cast<std::size_t>(bin)]; ++k) pile.insert(PilePixel(bin, k));
    return pile;
}

int PileTop(int count) { return 175 - (count - 1) / 4; }  // division toward zero: 175 for 0

// A line as the graphics layer draws it: one pixel per step along the longer
// axis, the other coordinate k*m/M of the way after k steps, to nearest with
// halves towards the start.
PixelSet LinePixels(int x1, int y1, int x2, int y2) {
    const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
    const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    const bool alongX = dx >= dy;
    const int longer = alongX ? dx : dy, shorter = alongX ? dy : dx;
    PixelSet line;
    for (int k = 0; k <= longer; ++k) {
        const int moved = longer == 0 ? 0 : (2 * k * shorter + longer - 1) / (2 * longer);
        line.insert(alongX ? Pixel{x1 + sx * k, y1 + sy * moved} : Pixel{x1 + sx * moved, y1 + sy * k});
    }
    return line;
}

PixelSet PolygonPixels(const std::vector<int>& counts) {
    PixelSet polygon;
    for (int i = 1; i <= 7; ++i) {
        const PixelSet segment = LinePixels(Centre(i), PileTop(counts[static_cast<std::size_t>(i)]), Centre(i + 1),
                                            PileTop(counts[static_cast<std::size_t>(i + 1)]));
        polygon.insert(segment.begin(), segment.end());
    }
    return polygon;
}

// A pin: the circle of radius 3 and its filled inside, the pixels with
// dx^2 + dy^2 <= 10 around the centre.
PixelSet DiscPixels(int cx, int cy) {
    PixelSet disc;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (dx * dx + dy * dy <= 10) disc.insert({cx + dx, cy + dy});
    return disc;
}

std::vector<Pixel> PinCentres() {
    std::vector<Pixel> pins;
    for (int row = 1; row <= 8; ++row)
        for (int j = 0; j <= row; ++j) pins.push_back({160 - 10 * row + 20 * j, 10 * row + 6});
    return pins;
}

PixelSet LitAmong(const RunResult& r, const PixelSet& where) {
    PixelSet lit;
    for (const Pixel& p : where)
        if (r.screen.at(p.first, p.second) == 1) {
            lit.insert(p);
        }
    return lit;
}

PixelSet Missing(const RunResult& r, const PixelSet& expected) {
    PixelSet missing;
    for (const Pixel& p : expected)
        if (r.screen.at(p.first, p.second) != 1) {
            missing.insert(p);
        }
    return missing;
}

PixelSet Union(PixelSet a, const PixelSet& b) {
    a.insert(b.begin(), b.end());
    return a;
}

PixelSet Minus(PixelSet a, const PixelSet& b) {
    for (const Pixel& p : b) a.erase(p);
    return a;
}

// Inside the bins, between the walls and above the floor, colour 1 stands
// exactly on the expected pixels: no flash leaves anything behind.
void ExpectBinsShowExactly(const RunResult& r, const PixelSet& expected) {
    for (int y = 100; y <= 176; ++y) {
        for (int x = 81; x <= 239; ++x) {
            if (x % 20 == 0) continue;
            ASSERT_EQ(r.screen.at(x, y) == 1, expected.count({x, y}) == 1) << x << "," << y;
        }
    }
}

// The count labels: odd bins on row 25, even bins on row 24, under the centre.
void ExpectCountLabels(const RunResult& r, const std::vector<int>& counts) {
    const int column[9] = {0, 11, 14, 16, 19, 21, 24, 26, 29};
    for (int bin = 1; bin <= 8; ++bin) {
        const int count = counts[static_cast<std::size_t>(bin)];
        const std::string label = count == 0 ? " " : std::to_string(count);
        EXPECT_EQ(r.cells(column[bin], bin % 2 ? 25 : 24, static_cast<int>(label.size())), label) << "bin " << bin;
    }
}

// ---------------------------------------------------------------------------
// The prompt

TEST(GaltonPrompt, OffersFiveHundredBeforeAnyEntry) {
    const RunResult r = RunGalton("");
    EXPECT_EQ(r.exit_code, kTimedOut);
    EXPECT_EQ(r.cells(1, 2, 10), " Piano di ");
    EXPECT_EQ(r.cells(1, 4, 9), "  Galton ");
    EXPECT_EQ(r.cells(29, 2, 10), " palline  ");
    EXPECT_EQ(r.cells(29, 4, 9), " n. 500? ");
}

// Accepted: exactly that many balls fall (the ball number and the program
// time of 10 flashes of 20 ms per ball tell), and the seven blanks clear the
// "?" and the echo of the entry.
TEST(GaltonPrompt, AcceptedCounts) {
    struct Case {
        const char* keys;
        int balls;
        const char* row5 = "";  // the start of row 5, below the prompt
    };
    const Case cases[] = {
        {"1\n", 1},      {"1499\n", 1499}, {"0\n2\n", 2},   {"-3\n1\n", 1}, {"1500\n7\n", 7},
        {"\n1\n", 1, "1 "},  // an entry after an empty line is echoed on the next row
        {"0 3\n", 3},     {"  +12 \n", 12}, {"$10\n", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const RunResult r = RunGalton(c.keys);
        EXPECT_EQ(r.exit_code, 0);
        const std::string n = std::to_string(c.balls);
        EXPECT_EQ(r.cells(30, 4, 3 + static_cast<int>(n.size()) + 7), "n. " + n + blanks(7));
        EXPECT_EQ(r.cells(35, 20, static_cast<int>(n.size()) + 1), n + " ");
        EXPECT_EQ(program_time_ms(r), 200LL * c.balls);
        const std::string row5 = c.row5;
        EXPECT_EQ(r.cells(1, 5, static_cast<int>(row5.size())), row5);
    }
}

// Rejected: the prompt comes again with the value just read in it.
TEST(GaltonPrompt, RejectedCountsAreShown) {
    struct Case {
        const char* keys;
        const char* shown;
    };
    const Case cases[] = {
        {"0\n", "n. 0?"},       {"-3\n", "n. -3?"}, {"1500\n", "n. 1500?"},
        {"32767\n", "n. 32767?"}, {"65536\n", "n. 0?"},  // the low 16 bits of 65536
        {"\n", "n. 500?"},       // Enter alone: no value yet, the read goes on waiting
    };
    for (const Case& c : cases) {
        const RunResult r = RunGalton(c.keys);
        EXPECT_EQ(r.exit_code, kTimedOut) << c.keys;
        const std::string shown = c.shown;
        EXPECT_EQ(r.cells(30, 4, static_cast<int>(shown.size())), shown) << c.keys;
    }
}

TEST(GaltonPrompt, NonNumberEndsWithError106) {
    for (const char* keys : {"x\n", "5x\n", "0 y\n"}) {
        const RunResult r = RunGalton(keys);
        EXPECT_EQ(r.exit_code, 106) << keys;
        EXPECT_EQ(r.cells(35, 20, 1), " ") << keys << ": no ball fell";
    }
    EXPECT_EQ(RunGalton("x\n").cells(1, 5, 17), "Runtime error 106");
}

// ---------------------------------------------------------------------------
// The board, as it stands at the prompt

class GaltonBoard : public testing_support::SharedRun<GaltonBoard> {
public:
    static RunResult MakeRun() { return RunGalton(""); }
};

TEST_F(GaltonBoard, FourColourScreenWithPalette4) {
    ASSERT_EQ(R().screen.width, 320);
    ASSERT_EQ(R().screen.height, 200);
    EXPECT_EQ(R().screen.palette, (std::vector<std::uint32_t>{0x000000, 0x55FF55, 0xFF5555, 0xFFFF55}));
}

TEST_F(GaltonBoard, FortyFourSolidPins) {
    const std::vector<Pixel> pins = PinCentres();
    ASSERT_EQ(pins.size(), 44u);
    PixelSet allPins;
    for (const auto& [cx, cy] : pins) {
        const PixelSet disc = DiscPixels(cx, cy);
        ASSERT_EQ(disc.size(), 37u);
        for (int y = cy - 4; y <= cy + 4; ++y)
            for (int x = cx - 4; x <= cx + 4; ++x)
                EXPECT_EQ(Px(x, y), disc.count({x, y}) ? 1 : 0) << "pin " << cx << "," << cy << " at " << x << "," << y;
        allPins.insert(disc.begin(), disc.end());
    }
    // Nothing else of colour 1 above the bins.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 320; ++x)
            EXPECT_TRUE(Px(x, y) != 1 || allPins.count({x, y})) << x << "," << y;
}

TEST_F(GaltonBoard, NineWallsAndTheFloor) {
    for (int x = 79; x <= 241; ++x) {
        const bool wall = x >= 80 && x <= 240 && x % 20 == 0;
        for (int y = 99; y <= 178; ++y) {
            int expected = 0;
            if (y == 177 && x >= 80 && x <= 240) {
                expected = 1;  // the floor, drawn over the walls' feet
            } else if (wall && y >= 100 && y <= 177) {
                expected = 2;
            }
            ASSERT_EQ(Px(x, y), expected) << x << "," << y;
        }
    }
}

TEST_F(GaltonBoard, TextInColourTwo) {
    int textPixels = 0;
    for (int y = 8; y < 16; ++y) {
        for (int x = 8; x < 72; ++x) {  // "Piano di" at (2, 2)
            EXPECT_TRUE(Px(x, y) == 0 || Px(x, y) == 2) << x << "," << y;
            textPixels += Px(x, y) == 2;
        }
    }
    EXPECT_GT(textPixels, 0);
}

// ---------------------------------------------------------------------------
// The falls

// The first five falls from the initial generator are LLRLLRL, LLLLLLR,
// LLRLRLR, RRLLLLL and RLLLRLR: bins 3, 2, 4, 3 and 4.
TEST(GaltonFalls, FirstBallsFallIntoTheirBinsFromTheInitialGenerator) {
    const std::vector<int> counts = {0, 0, 1, 2, 2, 0, 0, 0, 0};
    const RunResult r = RunGalton("5\n");
    EXPECT_EQ(r.exit_code, 0);
    ExpectCountLabels(r, counts);
    EXPECT_EQ(SimulateBalls(5).counts, counts) << "the model that the other tests use starts the same way";
}

// --seed N starts the generator from N: the falls, and so the counts, follow.
TEST(GaltonFalls, CountsFromTheChosenSeed) {
    for (const std::uint32_t seed : {1u, 99u, 4294967295u}) {
        const BallRun model = SimulateBalls(300, seed);
        const RunResult r = run_headless("galton", "300\n", {"--seed", std::to_string(seed)});
        EXPECT_EQ(r.exit_code, 0) << seed;
        ExpectCountLabels(r, model.counts);
        EXPECT_NE(model.counts, SimulateBalls(300).counts) << "seed " << seed << " falls as the default run";
    }
}

// --data's bins, 1 to 8 from the left, one row per ball in its order.
std::vector<int> BinsOfTheRows(const RunResult& r) {
    std::vector<int> bins;
    EXPECT_FALSE(r.data.empty());
    if (r.data.empty()) return bins;
    EXPECT_EQ(r.data[0], (std::vector<std::string>{"ball", "bin"}));
    for (std::size_t i = 1; i < r.data.size(); ++i) {
        const std::vector<std::string>& row = r.data[i];
        if (row.size() != 2) {
            ADD_FAILURE() << "row " << i << " has " << row.size() << " values";
            continue;
        }
        EXPECT_EQ(row[0], std::to_string(i));
        bins.push_back(std::stoi(row[1]));
    }
    return bins;
}

std::vector<int> CountsOf(const std::vector<int>& bins) {
    std::vector<int> counts(9, 0);
    for (const int bin : bins) {
        if (bin >= 1 && bin <= 8) ++counts[static_cast<std::size_t>(bin)];
    }
    return counts;
}

// The rows give the model's falls and the counts that the labels show.
TEST(GaltonData, RowsAgreeWithTheFinalScreen) {
    const std::pair<int, std::vector<std::string>> cases[] = {{1, {}}, {40, {}}, {500, {}}, {300, {"--seed", "99"}}};
    for (const auto& [balls, extra] : cases) {
        SCOPED_TRACE(std::to_string(balls) + " balls" + (extra.empty() ? "" : ", seed " + extra[1]));
        const RunResult r = testing_support::run_headless_with_data("galton", std::to_string(balls) + "\n", extra);
        EXPECT_EQ(r.exit_code, 0);
        const std::vector<int> bins = BinsOfTheRows(r);
        EXPECT_EQ(bins, SimulateBalls(balls, extra.empty() ? 0 : 99).bins);
        ExpectCountLabels(r, CountsOf(bins));
    }
}

// A ball cut off by Ctrl-Break at its count label has no row: the file ends
// with the ball before it, whose number the screen shows.
TEST(GaltonData, ABreakRunEndsWithTheLastFinishedBall) {
    const RunResult r = testing_support::run_headless_with_data("galton", "5\n{wait 900}{break}");
    EXPECT_EQ(r.exit_code, kBreak);
    EXPECT_EQ(r.cells(35, 20, 2), "4 ");
    const std::vector<int> first_five = SimulateBalls(5).bins;
    EXPECT_EQ(BinsOfTheRows(r), std::vector<int>(first_five.begin(), first_five.begin() + 4));
}

// Ctrl-Break during ball 5 ends the run at its count label (bin 4, row 24):
// the piles of the first five balls stand without the polygon over them.
TEST(GaltonFalls, PilesOfTheFirstFiveBalls) {
    const RunResult r = RunGalton("5\n{wait 900}{break}");
    EXPECT_EQ(r.exit_code, kBreak);
    const BallRun model = SimulateBalls(5);
    const PixelSet pile = PilePixels(model.counts);
    // Ball 4 is the second of bin 3, ball 5 the second of bin 4.
    EXPECT_TRUE(pile.count({128, 175}));
    EXPECT_TRUE(pile.count({148, 175}));
    ExpectBinsShowExactly(r, pile);
    EXPECT_EQ(r.cells(14, 24, 2), "1 ");
    EXPECT_EQ(r.cells(16, 25, 2), "2 ");
    EXPECT_EQ(r.cells(19, 24, 2), "^C");
    EXPECT_EQ(r.cells(35, 20, 2), "4 ");
    EXPECT_EQ(program_time_ms(r), 1000);
}

TEST(GaltonFalls, OneBall) {
    const RunResult r = RunGalton("1\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(program_time_ms(r), 200);
    EXPECT_EQ(r.cells(16, 25, 2), "1 ");  // ball 1 fell into bin 3
    EXPECT_EQ(r.cells(35, 20, 2), "1 ");
    // The polygon: flat on row 175 from x = 90 to 230, over the one pile pixel.
    const PixelSet flat = LinePixels(90, 175, 230, 175);
    EXPECT_TRUE(flat.count({126, 175}));
    ExpectBinsShowExactly(r, flat);
    EXPECT_EQ(r.screen.at(88, 175), 0);
    EXPECT_EQ(r.screen.at(232, 175), 0);
}

// The run a user types: Enter alone, then 500 half a second later.
class GaltonDefaultRun : public testing_support::SharedRun<GaltonDefaultRun> {
public:
    static RunResult MakeRun() { return RunGalton("\n{wait 500}500\n"); }
};

TEST_F(GaltonDefaultRun, CountsAndLabels) {
    EXPECT_EQ(R().exit_code, 0);
    EXPECT_EQ(program_time_ms(R()), 500 + 500 * 200);
    const BallRun model = SimulateBalls(500);
    EXPECT_EQ(model.counts, (std::vector<int>{0, 5, 27, 71, 153, 128, 85, 25, 6}));
    ExpectCountLabels(R(), model.counts);
    EXPECT_EQ(R().cells(30, 4, 13), "n. 500" + blanks(7));
    EXPECT_EQ(R().cells(1, 5, 4), "500 ");
    EXPECT_EQ(R().cells(35, 20, 4), "500 ");
}

TEST_F(GaltonDefaultRun, PilesAndPolygon) {
    const BallRun model = SimulateBalls(500);
    const int documentedTops[9] = {0, 174, 169, 158, 137, 144, 154, 169, 174};
    for (int bin = 1; bin <= 8; ++bin) {
        const int top = PileTop(model.counts[static_cast<std::size_t>(bin)]);
        EXPECT_EQ(top, documentedTops[bin]);
        EXPECT_EQ(R().screen.at(Centre(bin), top), 1) << "vertex of bin " << bin;
        EXPECT_EQ(R().screen.at(Centre(bin), top - 1), 0) << "above bin " << bin;
    }
    // The 2nd and 5th balls of bin 1 (5 balls), left of the polygon's start.
    EXPECT_EQ(R().screen.at(88, 175), 1);
    EXPECT_EQ(R().screen.at(86, 174), 1);
    EXPECT_EQ(R().screen.at(88, 174), 0);
    const PixelSet polygon = PolygonPixels(model.counts);
    ExpectBinsShowExactly(R(), Union(PilePixels(model.counts), polygon));
    // The polygon crosses the walls; elsewhere they keep their colour.
    for (int x = 100; x <= 220; x += 20)
        for (int y = 100; y < 177; ++y) EXPECT_EQ(R().screen.at(x, y), polygon.count({x, y}) ? 1 : 2) << x << "," << y;
}

// 1499 balls: the pile of bin 4 grows up among the pins. The two settling
// flashes of every ball are drawn and erased there like anywhere else, and
// the erasing fill clears what lies inside the ball's outline: pixels of the
// ball's own pile and the row-7 pins on the centre lines of bins 4 and 5.
class GaltonLongRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        final_ = std::make_unique<RunResult>(RunGalton("1499\n"));
        // Ball 1498 (bin 4) starts at 299400 ms; a Break then ends the run at
        // its count label, before ball 1499 (bin 3) and the polygon.
        beforePolygon_ = std::make_unique<RunResult>(RunGalton("1499\n{wait 299500}{break}"));
    }
    static void TearDownTestSuite() {
        final_.reset();
        beforePolygon_.reset();
    }
    static inline std::unique_ptr<RunResult> final_;
    static inline std::unique_ptr<RunResult> beforePolygon_;
};

TEST_F(GaltonLongRun, CountsAndPileAboveTheWalls) {
    EXPECT_EQ(final_->exit_code, 0);
    const BallRun model = SimulateBalls(1499);
    EXPECT_EQ(model.counts, (std::vector<int>{0, 19, 79, 250, 414, 378, 268, 73, 18}));
    ExpectCountLabels(*final_, model.counts);
    EXPECT_EQ(PileTop(414), 72);
    // The last two balls of bin 4 (413th and 414th) on row 72, nothing above.
    EXPECT_EQ(final_->screen.at(146, 72), 1);
    EXPECT_EQ(final_->screen.at(148, 72), 1);
    for (int x = 146; x <= 152; x += 2) EXPECT_EQ(final_->screen.at(x, 71), 0) << x;
}

TEST_F(GaltonLongRun, SettlingFlashesClearPileAndPins) {
    ASSERT_EQ(beforePolygon_->exit_code, kBreak);
    const BallRun model = SimulateBalls(1498);
    ASSERT_EQ(model.bins.back(), 4);
    const PixelSet pile = PilePixels(model.counts);
    const PixelSet lost = Missing(*beforePolygon_, pile);
    EXPECT_EQ(lost.size(), 66u);
    for (const auto& [x, y] : lost) EXPECT_TRUE(std::abs(x - 150) <= 2 || std::abs(x - 170) <= 2) << x << "," << y;

    // The pin at (170, 76), above the pile of bin 5, is wiped out; the one at
    // (150, 76) shows only pile pixels set again after the last flash there.
    EXPECT_TRUE(LitAmong(*beforePolygon_, DiscPixels(170, 76)).empty());
    const PixelSet pin150 = LitAmong(*beforePolygon_, DiscPixels(150, 76));
    EXPECT_EQ(pin150.size(), 3u);
    for (const Pixel& p : pin150) EXPECT_TRUE(pile.count(p)) << p.first << "," << p.second;

    // Every other pin is whole.
    for (const auto& [cx, cy] : PinCentres()) {
        if (cy == 76 && (cx == 150 || cx == 170)) continue;
        EXPECT_TRUE(Missing(*beforePolygon_, DiscPixels(cx, cy)).empty()) << cx << "," << cy;
    }
}

// The final picture keeps those losses, except where the polygon drawn over
// the piles sets a pixel again.
TEST_F(GaltonLongRun, FinalPictureKeepsTheLossesUnderThePolygon) {
    const BallRun model = SimulateBalls(1499);
    const PixelSet polygon = PolygonPixels(model.counts);
    const PixelSet lostBefore = Missing(*beforePolygon_, PilePixels(SimulateBalls(1498).counts));
    const PixelSet lostAfter = Missing(*final_, PilePixels(model.counts));
    EXPECT_EQ(lostAfter, Minus(lostBefore, polygon));
    EXPECT_LT(lostAfter.size(), lostBefore.size()) << "the polygon sets none of them again";

    for (const Pixel& pin : {Pixel{150, 76}, Pixel{170, 76}}) {
        const PixelSet disc = DiscPixels(pin.first, pin.second);
        PixelSet polygonOnPin;
        for (const Pixel& p : polygon)
            if (disc.count(p)) polygonOnPin.insert(p);
        EXPECT_EQ(LitAmong(*final_, disc), Union(LitAmong(*beforePolygon_, disc), polygonOnPin))
            << pin.first << "," << pin.second;
    }
}

}  // namespace
