// Recordings (--record): the GIF recorder fed with pictures and times in
// process, read back with giflib; and whole headless runs of the programs,
// whose recordings end on their --screenshot and last as long as their
// program time (plus the trials' own time), frame by frame.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame.h"
#include "gif_recorder.h"
#include "machine.h"
#include "support/gif_play.h"
#include "support/program_run.h"

namespace {

using pc::GifRecorder;
using pc::Machine;
using pc::RecordFormat;
using testing_support::GifPlay;
using testing_support::play_gif;
using testing_support::program_time_ms;
using testing_support::RunResult;

// The process id in the name keeps test processes running at the same time apart. Within one
// process the same name gives the same path again, so callers may rebuild the path instead of
// storing it, and they delete the file themselves.
std::string TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/pc_record_" + std::to_string(getpid()) + "_" + name;
}

// A file that cannot be opened comes back as an empty string, not as an error, so a caller that
// compares two files has to check for emptiness too.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Reads the figure out of the line that --stats prints on standard error, so the run must have
// been given that option, as RunRecorded does.
long long RecordingMs(const RunResult& r) { return testing_support::figure_after(r.stderr_text, "recording "); }

// The output row where screen row y starts in the monitor's frame.
int MonitorRowStart(int y) {
    // Sums the heights of the rows above y, so y = 0 gives 0 and y = 4 gives 2 + 3 + 2 + 3 = 10.
    // Passing 200, one past the last row, gives the frame's height of 480, which lets callers
    // write a row's extent as start(y) to start(y + 1).
    int start = 0;
    for (int r = 0; r < y; ++r) start += testing_support::monitor_row_times(r);
    return start;
}

// --- The exact enlargement ---------------------------------------------------

TEST(ExactEnlargement, MonitorRowsRepeatTwoThreeTwoThreeTwo) {
    const pc::Enlargement e = pc::exact_enlargement(320, 200, pc::Aspect::Monitor, 1);
    EXPECT_EQ(e.width(), 640);
    EXPECT_EQ(e.height(), 480);
    // The gaps are 2, 3, 2, 3, 2 and then 2, 3 again: five screen rows fill twelve output rows,
    // and the pattern starts afresh at row 5, output row 12.
    const int expected_starts[] = {0, 2, 5, 7, 10, 12, 14, 17};
    for (int y = 0; y < 8; ++y) EXPECT_EQ(e.rows.first_output_of(y), expected_starts[y]) << "row " << y;
    // Goes through all 480 output rows by way of the row they belong to, so a gap or an overlap
    // between neighbouring rows shows up as a wrong source.
    for (int y = 0; y < 200; ++y) {
        for (int out = MonitorRowStart(y); out < MonitorRowStart(y + 1); ++out) EXPECT_EQ(e.rows.source_of(out), y) << out;
    }
    // The far edges are where an error that builds up along the rows or columns would push the
    // source out of the screen.
    EXPECT_EQ(e.rows.source_of(479), 199);
    EXPECT_EQ(e.columns.source_of(639), 319);
    EXPECT_EQ(e.columns.first_output_of(1), 2);
}

// Both screen widths come out 640 x scale wide. The height is 480 x scale for the monitor's shape
// and 200 x scale for square pixels.
TEST(ExactEnlargement, SizesForEachWidthAspectAndScale) {
    struct Case {
        int width;
        pc::Aspect aspect;
        int scale, out_width, out_height;
    };
    const Case cases[] = {
        {640, pc::Aspect::Monitor, 1, 640, 480},  {320, pc::Aspect::Monitor, 1, 640, 480},
        {640, pc::Aspect::Monitor, 3, 1920, 1440}, {320, pc::Aspect::Monitor, 2, 1280, 960},
        {640, pc::Aspect::Square, 1, 640, 200},   {320, pc::Aspect::Square, 4, 2560, 800},
    };
    for (const Case& c : cases) {
        const pc::Enlargement e = pc::exact_enlargement(c.width, 200, c.aspect, c.scale);
        EXPECT_EQ(e.width(), c.out_width) << c.width << " x" << c.scale;
        EXPECT_EQ(e.height(), c.out_height) << c.width << " x" << c.scale;
        // Every source line is shown, in order, each as often as its neighbours' pattern says.
        EXPECT_EQ(e.rows.first_output_of(5), (c.aspect == pc::Aspect::Monitor ? 12 : 5) * c.scale);
        // A 320-column screen has its columns doubled before the scale applies: at scale 4, column
        // 1 starts at 640 / 320 * 4 = 8. A 640-column screen at scale 1 starts it at 1.
        EXPECT_EQ(e.columns.first_output_of(1), 640 / c.width * c.scale);
    }
}

// --- The recorder, in process --------------------------------------------------

// Records what `script` does to a machine on the four-colour screen; returns the file read back.
template <typename Script>
GifPlay Record(const RecordFormat& format, Script script, bool keep_canvases = true) {
    // All in-process recordings of one process share this path, so a recording has to be read back
    // and removed before the next one starts.
    const std::string path = TempPath("unit.gif");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // Declared outside the inner block because the recorder is handed the machine again in
    // finish(), after the script has drawn on it.
    Machine m;
    m.graph_color_mode();
    {
        // The block ends the recorder's life before the file is closed, so it cannot touch a
        // closed FILE. The file is opened and closed here, not by the recorder.
        GifRecorder recorder(file, format);
        script(m, recorder);
        // finish() comes before the check of failed(), so that an error while the end of the
        // recording is written counts as well.
        recorder.finish(m);
        EXPECT_FALSE(recorder.failed()) << recorder.error();
    }
    // Closing flushes what stdio still buffers. play_gif opens the file by its path and would
    // otherwise find it cut short.
    std::fclose(file);
    GifPlay play = play_gif(path, keep_canvases);
    std::remove(path.c_str());
    return play;
}

// Delays in file order, in hundredths of a second, the unit GIF stores; the times given to show()
// are milliseconds.
std::vector<int> Delays(const GifPlay& play) {
    std::vector<int> delays;
    for (const auto& f : play.frames) delays.push_back(f.delay_cs);
    return delays;
}

TEST(GifRecorder, RemaindersCarryOverSoThatDelaysAddUp) {
    // Seven pictures of 33 ms: 231 ms in all, 23 hundredths, not 7 x 3.
    const GifPlay play = Record({}, [](Machine& m, GifRecorder& r) {
        // A new pixel for each picture makes it differ from the one before, so no two of them can
        // become one frame.
        for (int i = 0; i < 7; ++i) {
            m.plot(i, 0, 1);
            r.show(m, 33);
        }
    });
    // The moments are rounded, not the single delays: the pictures end at 3.3, 6.6, 9.9, 13.2,
    // 16.5, 19.8 and 23.1 hundredths, rounded to 3, 7, 10, 13, 17, 20 and 23. The differences are
    // the delays.
    EXPECT_EQ(Delays(play), (std::vector<int>{3, 4, 3, 3, 4, 3, 3}));
}

TEST(GifRecorder, PicturesShorterThanTwentyMsGiveTheirTimeToTheNext) {
    struct Case {
        const char* what;
        std::vector<int> colours_and_ms;  // pairs: colour of pixel (0, 0), then its time
        std::vector<int> delays;
        std::vector<int> colours;         // of pixel (0, 0) in each frame
    };
    // In the first row the time of the two short pictures goes to colour 0: it ends at 215 ms,
    // rounded to 22, less the 10 already used, which leaves 12. In the second, dropping the short
    // picture leaves two equal ones that join: 205 ms, rounded to 21. In the third, the frame of
    // 15 + 5 ms shows the later picture, colour 3.
    const Case cases[] = {
        {"two short pictures merged into the long one after them", {1, 100, 2, 5, 3, 10, 0, 100}, {10, 12}, {1, 0}},
        {"a short picture between two equal ones leaves one frame", {1, 100, 2, 5, 1, 100}, {21}, {1}},
        {"short pictures that add up to 20 ms make a frame", {1, 100, 2, 15, 3, 5, 1, 100}, {10, 2, 10}, {1, 3, 1}},
        {"exactly 20 ms is a frame of its own", {1, 100, 2, 20, 1, 100}, {10, 2, 10}, {1, 2, 1}},
        {"the last picture stays, however short", {1, 100, 2, 5}, {10, 1}, {1, 2}},
    };
    for (const Case& c : cases) {
        const GifPlay play = Record({}, [&](Machine& m, GifRecorder& r) {
            // Takes the list two entries at a time. The bound i + 1 keeps a list of odd length
            // from being read past its end.
            for (std::size_t i = 0; i + 1 < c.colours_and_ms.size(); i += 2) {
                m.plot(0, 0, c.colours_and_ms[i]);
                r.show(m, static_cast<std::uint64_t>(c.colours_and_ms[i + 1]));
            }
        });
        std::vector<int> delays = Delays(play);
        std::vector<int> colours;
        // Output pixel (0, 0) lies inside the doubled screen pixel (0, 0), so no conversion of
        // coordinates is needed. This needs the canvases, which Record keeps by default.
        for (const auto& f : play.frames) colours.push_back(static_cast<int>(play.pixel(f.canvas, 0, 0)));
        ASSERT_FALSE(play.frames.empty()) << c.what;
        EXPECT_EQ(delays, c.delays) << c.what;
        std::vector<int> expected_colours;
        // The machine that was recorded is gone once Record returns. A fresh one in the same mode
        // has the same starting palette and turns the colour numbers into RGB.
        Machine palette_source;
        palette_source.graph_color_mode();
        for (int colour : c.colours) {
            const pc::Rgb rgb = palette_source.palette_colour(colour);
            // Packed as 0xRRGGBB, the form in which GifPlay::pixel gives its colours.
            expected_colours.push_back(static_cast<int>((rgb.r << 16) | (rgb.g << 8) | rgb.b));
        }
        EXPECT_EQ(colours, expected_colours) << c.what;
    }
}

TEST(GifRecorder, SpeedDividesTheDelaysBeforeShortOnesAreMerged) {
    RecordFormat ten_times;
    // The speed is held in thousandths, so 10000 is ten times and 1000 would be normal speed.
    ten_times.speed_milli = 10000;
    // 150 ms at ten times is 15 ms: merged into the next; 250 ms is 25 ms.
    const GifPlay play = Record(ten_times, [](Machine& m, GifRecorder& r) {
        m.plot(0, 0, 1);
        r.show(m, 250);
        m.plot(0, 0, 2);
        r.show(m, 150);
        m.plot(0, 0, 3);
        r.show(m, 250);
    });
    // The first frame ends at 2.5 hundredths, rounded to 3, the second at 6.5, rounded to 7, and 7
    // - 3 gives the 4.
    EXPECT_EQ(Delays(play), (std::vector<int>{3, 4}));  // 25 ms, then 15 + 25 ms, rounded on one scale
}

TEST(GifRecorder, AFrameStoresOnlyTheRectangleWhoseColoursChanged) {
    const GifPlay play = Record({}, [](Machine& m, GifRecorder& r) {
        // An empty first picture is the base for the comparison: the second frame then holds the
        // difference made by the two plots alone.
        r.show(m, 100);
        // The two pixels are opposite corners of the changed area, so the rectangle must span both
        // and the unchanged pixels between them.
        m.plot(10, 1, 1);
        m.plot(12, 3, 2);
        r.show(m, 100);
    });
    ASSERT_EQ(play.frames.size(), 2u);
    const auto& f = play.frames[1];
    // Screen columns 10..12 doubled; rows 1..3 are output rows 2..9.
    EXPECT_EQ(f.left, 20);
    EXPECT_EQ(f.width, 6);
    EXPECT_EQ(f.top, MonitorRowStart(1));
    // From the start of row 1 to the start of row 4 is 10 - 2 = 8 output rows: rows of 3, 2 and 3.
    EXPECT_EQ(f.height, MonitorRowStart(4) - MonitorRowStart(1));
    EXPECT_FALSE(f.local_colours);
}

// The background keeps its colour; every other pixel takes the new palette's.
TEST(GifRecorder, APaletteChangeIsAFrameOfEveryRecolouredPixelInTheNewColours) {
    const GifPlay play = Record({}, [](Machine& m, GifRecorder& r) {
        // The pixels at (0, 0) and (319, 199) stretch the changed rectangle over the whole frame.
        // Without them it would shrink to the one at (5, 5), as the background does not change.
        m.plot(5, 5, 1);
        m.plot(0, 0, 2);
        m.plot(319, 199, 3);
        r.show(m, 100);
        m.palette(1);
        r.show(m, 100);
    });
    ASSERT_EQ(play.frames.size(), 2u);
    const auto& f = play.frames[1];
    EXPECT_EQ(f.left, 0);
    EXPECT_EQ(f.top, 0);
    EXPECT_EQ(f.width, 640);
    EXPECT_EQ(f.height, 480);
    // The palette differs from the one the recording began with, so this frame has to bring its
    // own colour table.
    EXPECT_TRUE(f.local_colours);
    Machine after;
    after.graph_color_mode();
    after.palette(1);
    const pc::Rgb rgb = after.palette_colour(1);
    // Screen pixel (5, 5) starts at output column 5 * 2 = 10 and at output row 12.
    EXPECT_EQ(play.pixel(f.canvas, 10, MonitorRowStart(5)), std::uint32_t((rgb.r << 16) | (rgb.g << 8) | rgb.b));
}

TEST(GifRecorder, LoopingHoldsTheLastPictureThreeSecondsMore) {
    RecordFormat looping;
    looping.loop = true;
    const GifPlay loops = Record(looping, [](Machine& m, GifRecorder& r) { r.show(m, 500); });
    EXPECT_TRUE(loops.loops);
    // 500 ms are 50 hundredths, and the three seconds add 300. Without looping, the same picture
    // keeps its plain 50.
    EXPECT_EQ(Delays(loops), (std::vector<int>{350}));
    const GifPlay once = Record({}, [](Machine& m, GifRecorder& r) { r.show(m, 500); });
    EXPECT_FALSE(once.loops);
    EXPECT_EQ(Delays(once), (std::vector<int>{50}));
}

TEST(GifRecorder, AWaitLongerThanAGifDelayGoesOnInFramesThatChangeNothing) {
    const GifPlay play = Record({}, [](Machine& m, GifRecorder& r) {
        m.plot(0, 0, 1);
        r.show(m, 700'000);  // 70000 hundredths: more than 16 bits
        m.plot(0, 0, 2);
        r.show(m, 100);
    }, false);
    // A GIF delay is a 16-bit number, at most 65535, so 70000 is split into 65535 + 4465. The
    // picture after the wait keeps its own 10.
    EXPECT_EQ(Delays(play), (std::vector<int>{65535, 4465, 10}));
    // The frame that carries on the wait covers four output pixels instead of the full 640 x 480,
    // so a long wait adds little to the file.
    EXPECT_EQ(play.frames[1].width * play.frames[1].height, 2 * 2);
}

// --- Whole runs ----------------------------------------------------------------

struct ProgramCase {
    const char* program;
    // What is typed into the program. TrialTimeMs reads the number of trials from its beginning,
    // so a new case for dice or hats has to keep that form.
    const char* keys;
    std::vector<std::string> options;
};

// Adds --stats because RecordingMs reads its figures from that output. The GIF is left in place,
// and the caller reads and removes it.
RunResult RunRecorded(const ProgramCase& c, const std::string& gif) {
    std::vector<std::string> options = {"--record", gif, "--stats"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    return testing_support::run_headless(c.program, c.keys, options);
}

// The trials' own time in the recording: 40 ms for each that took no program time.
long long TrialTimeMs(const ProgramCase& c, const RunResult& r) {
    // Copied into a std::string so that == compares the text; between two char pointers it would
    // compare addresses.
    const std::string program = c.program;
    // atoll stops at the newline, so the keys "300\n" give 300 throws and 12000 ms.
    if (program == "dice") return 40LL * std::atoll(c.keys);
    if (program == "hats") {
        // Skipping the leading x of "x100" leaves the number of trials. The number of successes
        // depends on the run, so it is read from the final screen.
        const long long trials = std::atoll(c.keys + 1), successes = std::atoll(r.cells(66, 6, 6).c_str());
        return 40 * (trials - successes);  // a success holds its two rows 2000 ms
    }
    return 0;  // every ball falls through its Delays
}

TEST(RecordRun, EndsOnTheScreenshotAndLastsTheProgramTimePlusTheTrials) {
    const ProgramCase cases[] = {
        {"galton", "3\n", {}},
        {"dice", "300\n", {"--clock", "10:00:00.00"}},
        {"hats", "x100\n3\n{wait 100}y", {}},
        {"hats", "x100\n3\n{wait 100}y", {"--record-trial", "0"}},
    };
    for (const ProgramCase& c : cases) {
        const std::string gif = TempPath(std::string(c.program) + ".gif");
        const RunResult r = RunRecorded(c, gif);
        ASSERT_EQ(r.exit_code, 0) << c.program << ": " << r.stderr_text;
        const GifPlay play = play_gif(gif);
        std::remove(gif.c_str());
        EXPECT_EQ(play.width, 640);
        EXPECT_EQ(play.height, 480);
        std::string why;
        EXPECT_TRUE(testing_support::shows_screen(play, play.last, r.screen, 1, why)) << c.program << ": " << why;
        // Looks at the first option alone, so a case that uses --record-trial has to put it first.
        // With a value of 0 the trials add nothing and the recording lasts just the program time.
        const bool trials_timed = c.options.empty() || c.options[0] != "--record-trial";
        const long long length = program_time_ms(r) + (trials_timed ? TrialTimeMs(c, r) : 0);
        // Guards the comparisons below: a run whose times were all read as zero would otherwise
        // agree with an empty recording.
        EXPECT_GT(length, 0) << c.program;
        // The GIF counts in hundredths, so its total may be off by one of them, 10 ms. The figure
        // from --stats is in milliseconds and has to match exactly.
        EXPECT_NEAR(play.total_cs() * 10LL, length, 10) << c.program << " " << r.stderr_text;
        EXPECT_EQ(RecordingMs(r), length) << c.program;
    }
}

// Played faster, --stats says how long the file plays (it said the run's
// length alone: "recording 1000 ms" for a GIF that plays 250 ms).
TEST(RecordRun, StatsSayHowLongAFasterRecordingPlays) {
    const ProgramCase c{"galton", "3\n", {"--record-speed", "4"}};
    const std::string gif = TempPath("galton-fast.gif");
    const RunResult r = RunRecorded(c, gif);
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const GifPlay play = play_gif(gif);
    std::remove(gif.c_str());
    // The first figure is taken from the message itself, the second from the delays in the GIF, so
    // it is the playing time that is put to the test. The words around them are compared literally
    // and have to change along with the program's message.
    const std::string said = ", recording " + std::to_string(RecordingMs(r)) + " ms played in " +
                             std::to_string(play.total_cs() * 10) + " ms in ";
    EXPECT_NE(r.stderr_text.find(said), std::string::npos) << said << " in " << r.stderr_text;
}

TEST(RecordRun, DiceGivesOneFrameOfFortyMsToEachThrow) {
    const ProgramCase c{"dice", "200\n", {"--clock", "10:00:00.00"}};
    const std::string gif = TempPath("dice200.gif");
    ASSERT_EQ(RunRecorded(c, gif).exit_code, 0);
    const GifPlay play = play_gif(gif);
    std::remove(gif.c_str());
    // 40 ms is above the 20 ms limit for merging, so none of the 200 throws is lost, and the list
    // also shows that no extra frame follows them.
    EXPECT_EQ(Delays(play), std::vector<int>(200, 4));
}

// The recording takes --trial-time for its trials unless --record-trial is
// given; the program time is the same either way.
TEST(RecordRun, TheTrialsTakeTheTrialTimeUnlessRecordTrialIsGiven) {
    struct Case {
        std::vector<std::string> options;
        int frame_cs;
    };
    // A trial of 20 ms is the shortest that still gets a frame of its own, so 200 frames remain.
    // The last row shows that --record-trial holds even where --trial-time is 0, and whichever of
    // the two comes first.
    const Case cases[] = {
        {{"--trial-time", "100"}, 10},
        {{"--trial-time", "100", "--record-trial", "20"}, 2},
        {{"--record-trial", "20", "--trial-time", "0"}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = {"--clock", "10:00:00.00"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const std::string gif = TempPath("dice-trial.gif");
        const RunResult r = RunRecorded(ProgramCase{"dice", "200\n", options}, gif);
        ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
        const GifPlay play = play_gif(gif);
        std::remove(gif.c_str());
        EXPECT_EQ(Delays(play), std::vector<int>(200, c.frame_cs)) << c.options.back();
        EXPECT_EQ(program_time_ms(r), 0) << c.options.back();
    }
}

// Each ball flashes ten times for 20 ms; the first flash is always in the
// middle of the first row of pins, at (160, 16).
class GaltonRecording : public ::testing::Test {
protected:
    // Runs the program once for the whole suite and keeps the result and the pictures in the
    // static pointers below. The tests share them, so they must not change them.
    static void SetUpTestSuite() {
        run_ = new RunResult(RunRecorded(ProgramCase{"galton", "3\n", {}}, TempPath("galton3.gif")));
        play_ = new GifPlay(play_gif(TempPath("galton3.gif"), true));
        std::remove(TempPath("galton3.gif").c_str());
    }
    static void TearDownTestSuite() {
        delete run_;
        delete play_;
    }
    static inline RunResult* run_ = nullptr;
    static inline GifPlay* play_ = nullptr;
};

TEST_F(GaltonRecording, EveryFlashIsOneFrameOfTwentyMs) {
    // Three balls of ten flashes make 30 frames of 2 hundredths, 60 in all.
    std::vector<int> expected(30, 2);
    expected.push_back(0);  // the last picture, with no time of its own
    EXPECT_EQ(Delays(*play_), expected);
}

TEST_F(GaltonRecording, TheFrameOnViewAtAMomentShowsTheScreenThen) {
    // The colours come from the palette of the run's own final screen: colour 1 for the ball,
    // colour 0 for the background.
    const std::uint32_t ball = run_->screen.palette[1], background = run_->screen.palette[0];
    // Column 160 doubled is 320. Row 16 starts at output row 38 and is three rows high, so the
    // added 1 picks its middle.
    const int x = 320, y = MonitorRowStart(16) + 1;
    for (int k = 0; k < 3; ++k) {
        // Ten flashes of 2 hundredths make 20 for a ball. Offset 1 is the middle of its first
        // flash and offset 3 the middle of its second, when the ball has left this pin; neither
        // falls on the change from one frame to the next.
        const int ball_start_cs = 20 * k;
        EXPECT_EQ(play_->pixel(play_->frames[play_->frame_at(ball_start_cs + 1)].canvas, x, y), ball) << "ball " << k;
        EXPECT_EQ(play_->pixel(play_->frames[play_->frame_at(ball_start_cs + 3)].canvas, x, y), background) << "ball " << k;
    }
}

TEST_F(GaltonRecording, FasterPlaysTheSameFramesWithShorterDelaysAndShortOnesMerged) {
    for (const char* speed : {"2.5", "10"}) {
        const std::string gif = TempPath(std::string("galton-fast") + speed + ".gif");
        ASSERT_EQ(RunRecorded(ProgramCase{"galton", "3\n", {"--record-speed", speed}}, gif).exit_code, 0);
        const GifPlay fast = play_gif(gif, true);
        std::remove(gif.c_str());
        const double k = std::atof(speed);
        // 60 hundredths become 24 at speed 2.5 and 6 at speed 10, give or take one for rounding.
        EXPECT_NEAR(fast.total_cs(), play_->total_cs() / k, 1) << speed;
        EXPECT_LT(fast.frames.size(), play_->frames.size()) << speed;
        // Each fast frame is a frame of the normal recording, in order, ending
        // at the same moment within the rounding to hundredths; the pictures
        // merged away are those in between.
        int fast_end_cs = 0, slow_end_cs = 0;
        // The next frame of the normal recording not yet matched. It moves forward only, which is
        // what proves that the order is kept.
        std::size_t slow = 0;
        for (std::size_t i = 0; i < fast.frames.size(); ++i) {
            fast_end_cs += fast.frames[i].delay_cs;
            // The last frame is left out because the final picture stays even when it is shorter
            // than 20 ms.
            if (i + 1 < fast.frames.size()) {
                EXPECT_GE(fast.frames[i].delay_cs, 2) << speed << " frame " << i;
            }
            // Passes over the frames that were merged away but still adds their time, as the fast
            // frame that follows them has taken it over.
            while (slow < play_->frames.size() && play_->frames[slow].canvas != fast.frames[i].canvas) {
                slow_end_cs += play_->frames[slow++].delay_cs;
            }
            // Stops the test before the next line would read past the end of the normal recording.
            ASSERT_LT(slow, play_->frames.size()) << speed << ": frame " << i << " is no frame of the normal recording";
            slow_end_cs += play_->frames[slow++].delay_cs;
            // One hundredth of the fast recording is k hundredths of the normal one, hence the
            // tolerance. At 2.5 a flash takes 8 ms, so three make a frame of 24 ms, stored as 2: 2
            // * 2.5 = 5 against the normal 6.
            EXPECT_NEAR(fast_end_cs * k, slow_end_cs, k) << speed << " frame " << i;
        }
    }
}

TEST(RecordRun, SizesFollowScaleAndAspect) {
    struct Case {
        const char* program;
        const char* keys;
        std::vector<std::string> options;
        int width, height;
    };
    // The same sizes as in the ExactEnlargement tests, here reached through the command line: 640
    // x 480 doubled, 640 x 200 as it is, and 640 x 200 three times.
    const Case cases[] = {
        {"galton", "1\n", {"--record-scale", "2"}, 1280, 960},
        {"galton", "1\n", {"--aspect", "square"}, 640, 200},
        {"hats", "x100\n3\n{wait 100}y", {"--aspect", "square", "--record-scale", "3"}, 1920, 600},
    };
    for (const Case& c : cases) {
        const std::string gif = TempPath("sized.gif");
        ASSERT_EQ(RunRecorded(ProgramCase{c.program, c.keys, c.options}, gif).exit_code, 0);
        const GifPlay play = play_gif(gif);
        std::remove(gif.c_str());
        EXPECT_EQ(play.width, c.width) << c.program;
        EXPECT_EQ(play.height, c.height) << c.program;
    }
}

TEST(RecordRun, TheSameKeysGiveTheSameFileOnEitherClock) {
    const std::string virtual_gif = TempPath("virtual.gif"), real_gif = TempPath("real.gif");
    ASSERT_EQ(RunRecorded(ProgramCase{"galton", "2\n", {}}, virtual_gif).exit_code, 0);
    ASSERT_EQ(RunRecorded(ProgramCase{"galton", "2\n", {"--realtime"}}, real_gif).exit_code, 0);
    const std::string a = ReadBytes(virtual_gif), b = ReadBytes(real_gif);
    std::remove(virtual_gif.c_str());
    std::remove(real_gif.c_str());
    // Two recordings that were both missing would read as empty and count as equal.
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == b);
}

TEST(RecordRun, BadRecordingOptionsAreRefusedBeforeTheRun) {
    // The rows cover a target that is no regular file, a folder that does not exist,
    // --record-scale without --record, and values out of range. Each has at least two entries,
    // which the messages below rely on.
    const std::vector<std::vector<std::string>> cases = {
        {"--record", "/dev/null"},
        {"--record", "/nonexistent-folder/run.gif"},
        {"--record-scale", "2"},
        {"--record", TempPath("x.gif"), "--record-scale", "5"},
        {"--record", TempPath("x.gif"), "--record-speed", "0.5"},
        {"--record", TempPath("x.gif"), "--record-trial", "-1"},
    };
    for (const auto& options : cases) {
        // The command line is put together here because RunRecorded would add a valid --record of
        // its own and so spoil the row without one.
        std::vector<std::string> argv = {testing_support::bin_path("dice"), "--headless", "--keys", "5\n"};
        argv.insert(argv.end(), options.begin(), options.end());
        const RunResult r = testing_support::run_command(argv);
        EXPECT_EQ(r.exit_code, 2) << options[0] << " " << options[1];
        // Also matches --record-scale, --record-speed and --record-trial, which begin with the
        // same letters.
        EXPECT_NE(r.stderr_text.find("--record"), std::string::npos) << r.stderr_text;
        EXPECT_FALSE(std::filesystem::exists(TempPath("x.gif")));
    }
}

// A file size limit makes the writes fail part way, as a full disk would.
TEST(RecordRun, AWriteErrorStopsTheRecordingButNotTheRun) {
    // A folder of its own, so that the listing at the end shows what this run left behind and
    // nothing from other tests.
    const testing_support::TempFolder limited("pc_record_limited_");
    const std::string folder = limited.path();
    const std::string gif = limited.at("galton.gif"), png = limited.at("galton.png");
    // The arguments after the script become $0, $1 and $2, and the quotes keep the paths whole.
    // With exec the program takes the shell's place, so the exit code is its own. The limit holds
    // for the screenshot as well, which has to fit under it. Writing past it raises SIGXFSZ, which
    // by default ends a process, so exit code 2 also shows that the program outlives the signal.
    const RunResult r = testing_support::run_command(
        {"/bin/sh", "-c", "ulimit -f 16 && exec \"$0\" --headless --keys '200\n' --record \"$1\" --screenshot \"$2\"",
         testing_support::bin_path("galton"), gif, png});
    EXPECT_EQ(r.exit_code, 2);
    // The first and the last place being the same means the message is not repeated. They are also
    // equal when it is absent, which the next check rules out.
    EXPECT_EQ(r.stderr_text.find("recording stops"), r.stderr_text.rfind("recording stops")) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("recording stops"), std::string::npos) << r.stderr_text;
    // The run went on to its end: its screenshot is there, and nothing else.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) left.push_back(entry.path().filename());
    // A cut-off GIF or a leftover temporary file would be a second entry and fail here. With a
    // single name expected, the order of the listing does not matter.
    EXPECT_EQ(left, std::vector<std::string>{"galton.png"});
}

}  // namespace
