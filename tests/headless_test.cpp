// The headless host end to end, through the probe program: keys and waits,
// virtual time, both dumps, exit codes, refused scripts and options.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"

using testing_support::bin_path;
using testing_support::figure_after;
using testing_support::run_command;
using testing_support::unique_temp_path;
using testing_support::run_headless;
using testing_support::RunResult;

namespace {

// Runs the probe program as a child process on scripted keys, then checks its exit code, output
// streams, text rows and pixels. Tests that look only at the result of a run use run_headless,
// which hands back the text grid and the decoded screenshot; those that need the raw files,
// standard input or an exact command line use run_command. The scripts answer the "comando? "
// prompt with a number and Enter, and 0 ends the run with exit code 0. No state passes from one
// test to another.
TEST(Headless, ExitCodesOfTheWaysARunEnds) {
    struct Row {
        // Counted from 1, so row 2 is text[1] in the check below.
        int row;             // a row of the grid to look at
        std::string starts;  // what it starts with
    };
    struct Case {
        std::string keys;
        int exit_code;
        std::vector<Row> rows;
    };
    const std::vector<Case> cases = {
        {"0\n", 0, {{2, "comando? 0"}}},
        {"8\n", 3, {{2, "comando? 8"}}},
        {"zz\n", 106, {{3, "Runtime error 106 at "}}},
        {"", 124, {{2, "comando? "}}},
        // The Break is echoed at the next output, on the row after the entry.
        {"1\n{wait 100}{break}", 255, {{2, "comando? 1"}, {3, "^C"}}},
    };
    for (const Case& c : cases) {
        const auto r = run_headless("probe", c.keys);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.keys;
        // ASSERT rather than EXPECT, because the loop below indexes the rows; a short dump ends
        // the test here.
        ASSERT_EQ(r.text.size(), 25u) << c.keys;
        for (const Row& row : c.rows) {
            EXPECT_EQ(r.text[static_cast<std::size_t>(row.row - 1)].substr(0, row.starts.size()), row.starts)
                << c.keys << ", row " << row.row;
        }
    }
}

TEST(Headless, NoMoreKeysIsReportedOnStandardError) {
    // Command 2 reads a key and the script has none left, so the run ends with 124, as the empty
    // script does.
    const auto r = run_headless("probe", "2\n");
    EXPECT_EQ(r.exit_code, 124);
    EXPECT_NE(r.stderr_text.find("no more keys"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(r.text[0].substr(0, 5), "probe") << "the dumps are written all the same";
}

// The two delays bring the clock to 3000. The wait counts in script time from the start, not from
// the end of the delays, so the read moves the clock on to 5000 and not to 8000.
TEST(Headless, VirtualTimeAdvancesOnlyInWaits) {
    // Two delays of 1500 ms, then a key read that waits for a key due at 5000.
    const auto r = run_headless("probe", "1\n1\n2\n{wait 5000}A0\n", {"--stats"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_NE(r.stderr_text.find("program time 5000 ms"), std::string::npos) << r.stderr_text;
    // The title takes row 1 and the three entries rows 2 to 4, so the code read is on row 5.
    EXPECT_EQ(r.text[4].substr(0, 2), "65") << "the key read gives 'A'";
}

TEST(Headless, KeysDueDuringADelayWaitInTheBuffer) {
    // The key arrives during the delay and is read afterwards at once.
    const auto r = run_headless("probe", "1\n2\n{wait 700}B{wait 5000}0\n", {"--stats"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.text[3].substr(0, 2), "66");
    // Waits add up: B is due at 700, inside the 1500 ms delay, and the final 0 at 700 + 5000 =
    // 5700.
    EXPECT_NE(r.stderr_text.find("program time 5700 ms"), std::string::npos) << r.stderr_text;
}

// Everything after the wait is due at 250, so a total of 250 ms shows that the clock moved to that
// moment and no further.
TEST(Headless, KeyPressedWaitsForTheNextScriptedKey) {
    const auto r = run_headless("probe", "3\n{wait 250}\n0\n", {"--stats"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.text[2].substr(0, 5), "tasto");
    EXPECT_NE(r.stderr_text.find("program time 250 ms"), std::string::npos);
}

// The same keys and --clock make the same run in real time at any speed and
// with trials held for --trial-time: the screen, the text, the data and the
// program time are the virtual run's; the pauses are said beside it, one
// per trial during which no program time passed. Among the runs: a Break
// timed by the script, which must stop on the same trial.
TEST(Headless, TheSameKeysMakeTheSameRunAtEverySpeedAndTrialTime) {
    struct Case {
        std::string program, keys;
    };
    const Case cases[] = {
        {"dice", "300\n"},
        {"hats", "x150\n3\n{wait 9000}{break}"},
        {"hats", "x120\n7\n{wait 100}y"},
        {"galton", "\n{wait 500}12\n"},
    };
    const std::vector<std::string> clock = {"--stats", "--clock", "10:00:00.00"};
    const std::vector<std::vector<std::string>> variations = {
        {"--realtime", "--speed", "100"},
        {"--realtime", "--speed", "37.5", "--trial-time", "20"},
        {"--trial-time", "40"},
    };
    for (const Case& c : cases) {
        const RunResult plain = testing_support::run_headless_with_data(c.program, c.keys, clock);
        ASSERT_FALSE(plain.screen.index.empty()) << c.program;
        const long long program_ms = figure_after(plain.stderr_text, "program time ");
        EXPECT_NE(plain.stderr_text.find(", trial pauses 0 ms in 0 trials"), std::string::npos) << plain.stderr_text;
        // A trial took no program time where its row's time did not move;
        // with Delays only in galton's balls and hats' successes, that is
        // every dice throw, no ball, and each hats trial without a success.
        std::size_t untimed = plain.data.size() - 1;
        if (c.program == "galton") untimed = 0;
        if (c.program == "hats") {
            untimed = 0;
            for (std::size_t i = 1; i < plain.data.size(); ++i) untimed += plain.data[i][1] == "0";
        }
        for (const std::vector<std::string>& variation : variations) {
            std::vector<std::string> args = clock;
            args.insert(args.end(), variation.begin(), variation.end());
            const RunResult r = testing_support::run_headless_with_data(c.program, c.keys, args);
            const std::string what = c.program + " " + c.keys + " with " + variation.back();
            EXPECT_EQ(r.exit_code, plain.exit_code) << what;
            EXPECT_EQ(r.screen.index, plain.screen.index) << what;
            EXPECT_EQ(r.text, plain.text) << what;
            EXPECT_EQ(r.data, plain.data) << what;
            EXPECT_EQ(figure_after(r.stderr_text, "program time "), program_ms) << what << ": " << r.stderr_text;
            const auto trial_option = std::find(variation.begin(), variation.end(), "--trial-time");
            const long long trial_ms = trial_option == variation.end() ? 0 : std::atoll(trial_option[1].c_str());
            EXPECT_EQ(figure_after(r.stderr_text, ", trial pauses "), trial_ms * static_cast<long long>(untimed))
                << what << ": " << r.stderr_text;
            EXPECT_EQ(figure_after(r.stderr_text, " ms in "), trial_ms ? static_cast<long long>(untimed) : 0)
                << what << ": " << r.stderr_text;
        }
    }
}

// --trial-time holds a trial in real time, divided by the speed: 200 dice
// throws of 40 ms at speed 8 last at least 1 s. (How close to 3 s is
// measured by scripts/trial_time_measure.sh, not here.)
TEST(Headless, TrialTimeHoldsTheTrialsInRealTime) {
    const auto started = std::chrono::steady_clock::now();
    const RunResult r = run_headless("dice", "200\n", {"--realtime", "--speed", "8", "--trial-time", "40", "--stats"});
    const auto lasted = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_GE(lasted, std::chrono::milliseconds(1000));
    EXPECT_NE(r.stderr_text.find("program time 0 ms, trial pauses 8000 ms in 200 trials"), std::string::npos)
        << r.stderr_text;
}

TEST(Headless, ScreenshotOfEachMode) {
    struct Case {
        std::string keys;
        int width;
        // Compared whole and in index order, so a palette with extra or missing entries fails too.
        std::vector<std::uint32_t> palette;
    };
    const std::vector<Case> cases = {
        {"0\n", 640, {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF}},
        {"4\n", 640, {0x000000, 0xFFFFFF}},
        {"5\n", 320, {0x000000, 0x55FF55, 0xFF5555, 0xFFFF55}},
    };
    for (const Case& c : cases) {
        const auto r = run_headless("probe", c.keys);
        EXPECT_EQ(r.screen.width, c.width) << c.keys;
        EXPECT_EQ(r.screen.height, 200) << c.keys;
        EXPECT_EQ(r.screen.palette, c.palette) << c.keys;
    }
    const auto hires = run_headless("probe", "4\n");
    // Both ends of the bottom row, x = 0 and x = 639, must be lit, which fixes the full 640 by 200
    // extent.
    EXPECT_EQ(hires.screen.at(0, 199), 1);
    EXPECT_EQ(hires.screen.at(639, 199), 1);
    EXPECT_EQ(hires.text[1].substr(0, 5), "HIRES");
    const auto colour = run_headless("probe", "5\n");
    EXPECT_EQ(colour.screen.at(100, 100), 1);
    // Pixel 103 is set and 104 is not, so a shape one pixel too wide fails.
    EXPECT_EQ(colour.screen.at(103, 100), 1);
    EXPECT_EQ(colour.screen.at(104, 100), 0);
}

TEST(Headless, ScreenshotIsAnEightBitIndexedPng) {
    const std::string png = unique_temp_path(".png");
    for (const char* keys : {"0\n", "4\n0\n", "5\n0\n"}) {
        const auto r = run_command({bin_path("probe"), "--headless", "--keys", keys, "--screenshot", png});
        EXPECT_EQ(r.exit_code, 0);
        std::ifstream in(png, std::ios::binary);
        // The 8-byte signature and the 4-byte chunk length put "IHDR" at offset 12; width and
        // height follow, then bit depth at 24 and colour type at 25. The zero fill keeps the
        // indexing valid when the file is short or absent, and the checks then fail.
        std::string header(26, '\0');
        in.read(header.data(), 26);
        EXPECT_EQ(header.substr(12, 4), "IHDR");
        EXPECT_EQ(header[24], 8) << "bit depth, keys " << keys;
        EXPECT_EQ(header[25], 3) << "colour type: palette";
    }
    std::remove(png.c_str());
}

TEST(Headless, TextModeScreenshotUsesTheAttributeColours) {
    const auto r = run_headless("probe", "0\n");
    // "probe" is written yellow (14) on black at start-up; its 'p' has pixels in cell (1, 1).
    int yellow = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) yellow += r.screen.at(x, y) == 14;
    // Any yellow pixel will do, so the test does not depend on the shape of the letter.
    EXPECT_GT(yellow, 0);
    EXPECT_EQ(r.screen.at(639, 199), 0);
}

TEST(Headless, KeysFromStandardInput) {
    const std::string text = unique_temp_path(".txt");
    // The second argument is the child's standard input, which "-" selects as the key file. Its
    // lines end in CR LF, and the run must still read 6 and then 0.
    const auto r = run_command({bin_path("probe"), "--headless", "--keys-file", "-", "--text", text}, "6\r\n0\r\n");
    EXPECT_EQ(r.exit_code, 0);
    std::ifstream in(text);
    std::string line;
    std::getline(in, line);
    // The second read replaces the title row with the row of the first entry.
    std::getline(in, line);
    EXPECT_EQ(line.substr(0, 10), "comando? 6");
    std::remove(text.c_str());
}

TEST(Headless, RefusedCommandLines) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"extra"},
        {"--keys", "a", "--keys", "b"},
        {"--keys", "a", "--keys-file", "/dev/null"},
        {"--keys", "{nope}"},
        {"--keys-file", "/nonexistent/keys"},
        {"--headless", "--terminal"},
        {"--window", "--headless"},
        {"--clock", "25:00:00.00"},
        {"--clock", "12:00"},
        {"--speed", "0"},
        {"--speed", "1000"},
        {"--screenshot", "/nonexistent/dir/x.png"},
        {"--text", "/nonexistent/dir/x.txt"},
        {"--aspect", "wide"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv = {bin_path("probe")};
        argv.insert(argv.end(), args.begin(), args.end());
        // Cases that begin with a host option are passed as they stand, so that the clash between
        // the two hosts is the only reason for refusal.
        if (args[0] != "--window" && args[0] != "--headless") argv.push_back("--headless");
        const auto r = run_command(argv);
        EXPECT_EQ(r.exit_code, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        // Exactly one newline: a refusal is a single line on standard error.
        EXPECT_EQ(std::count(r.stderr_text.begin(), r.stderr_text.end(), '\n'), 1) << r.stderr_text;
        EXPECT_TRUE(r.stdout_text.empty());
    }
}

TEST(Headless, HelpAndVersion) {
    const auto help = run_command({bin_path("probe"), "--help"});
    EXPECT_EQ(help.exit_code, 0);
    for (const char* option : {"--headless", "--window", "--terminal", "--keys", "--keys-file", "--clock",
                               "--realtime", "--speed", "--screenshot", "--text", "--aspect", "Ctrl+C"}) {
        EXPECT_NE(help.stdout_text.find(option), std::string::npos) << option;
    }
    const auto version = run_command({bin_path("probe"), "--version"});
    EXPECT_EQ(version.exit_code, 0);
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(version.stdout_text.rfind("probe ", 0), 0u);
}

TEST(Headless, RealtimeWaitsForReal) {
    const auto start = std::chrono::steady_clock::now();
    const auto r = run_headless("probe", "1\n0\n", {"--realtime"});
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.exit_code, 0);
    // Only a lower bound, the 1500 ms delay of command 1: the measured time also includes starting
    // the process, which varies with the machine.
    EXPECT_GE(took, std::chrono::milliseconds(1500));
}

}  // namespace
