// --seed: the generator's start value for the programs that never seed from
// the clock. A run with a seed repeats itself, different seeds give different
// runs, and a run without one is the run it always was. The programs' own
// tests check a seeded run against their models of the generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "option_values.h"
#include "support/program_run.h"
#include "support/text_checks.h"

using testing_support::run_command;
using testing_support::run_headless;
using testing_support::RunResult;

namespace {

struct ProgramCase {
    std::string program;
    std::string keys;  // a whole run that ends by itself or with its final key
};

const std::vector<ProgramCase> kSeededPrograms = {
    {"hats", "x100\n3\n{wait 100}y"},
    {"galton", "40\n"},
};

RunResult RunWith(const ProgramCase& c, const std::vector<std::string>& extra) {
    return run_headless(c.program, c.keys, extra);
}

void ExpectSameRun(const RunResult& a, const RunResult& b, const std::string& label) {
    EXPECT_EQ(a.exit_code, 0) << label;
    EXPECT_EQ(b.exit_code, 0) << label;
    ASSERT_FALSE(a.screen.index.empty()) << label;
    EXPECT_EQ(a.screen.index, b.screen.index) << label << ": the pictures differ";
    EXPECT_EQ(a.screen.palette, b.screen.palette) << label;
    EXPECT_EQ(a.text, b.text) << label;
}

TEST(Seed, TheSameSeedGivesTheSameRun) {
    for (const ProgramCase& c : kSeededPrograms) {
        ExpectSameRun(RunWith(c, {"--seed", "7"}), RunWith(c, {"--seed", "7"}), c.program);
    }
}

TEST(Seed, DifferentSeedsGiveDifferentRuns) {
    for (const ProgramCase& c : kSeededPrograms) {
        const RunResult seven = RunWith(c, {"--seed", "7"}), eight = RunWith(c, {"--seed", "8"});
        const RunResult unseeded = RunWith(c, {});
        EXPECT_NE(seven.screen.index, eight.screen.index) << c.program;
        EXPECT_NE(seven.screen.index, unseeded.screen.index) << c.program;
    }
}

// The fixed start value is 0: without --seed the run is the one that the
// programs' own tests check against the documented screens.
TEST(Seed, NoSeedIsTheRunOfSeedZeroPixelForPixel) {
    for (const ProgramCase& c : kSeededPrograms) {
        const RunResult unseeded = RunWith(c, {});
        ExpectSameRun(unseeded, RunWith(c, {"--seed", "0"}), c.program);
        EXPECT_EQ(unseeded.stderr_text, "") << c.program << ": a run without a seed says nothing";
    }
}

// The drawn seed is said on standard error, and given back it repeats the run.
TEST(Seed, ARandomSeedIsSaidAndRepeatsTheRun) {
    for (const ProgramCase& c : kSeededPrograms) {
        const RunResult drawn = RunWith(c, {"--seed", "random"});
        const std::optional<std::string> said = testing_support::number_said_twice(
            drawn.stderr_text, c.program + ": seed ", " (--seed ", " repeats this run)\n");
        ASSERT_TRUE(said) << drawn.stderr_text;
        ExpectSameRun(drawn, RunWith(c, {"--seed", *said}), c.program);
    }
}

TEST(Seed, ValuesTakenAndRefused) {
    struct Case {
        std::string text;
        std::optional<std::uint32_t> value;
    };
    const std::vector<Case> cases = {
        {"0", 0u},           {"4294967295", 4294967295u}, {"007", 7u},   {"0000000001", 1u},
        {"4294967296", {}},  {"99999999999", {}},         {"", {}},      {"-1", {}},
        {"+1", {}},          {" 1", {}},                  {"1 ", {}},    {"0x10", {}},
        {"1.0", {}},         {"1e3", {}},                 {"RANDOM", {}}, {"00000000004294967295", 4294967295u},
    };
    for (const Case& c : cases) {
        std::uint32_t seed = 0;
        bool drawn = true;
        const bool taken = pc::parse_seed(c.text, seed, drawn);
        EXPECT_EQ(taken ? std::optional<std::uint32_t>(seed) : std::nullopt, c.value) << "'" << c.text << "'";
        EXPECT_FALSE(drawn) << "'" << c.text << "'";
    }
}

// "random" is drawn, and says so; two draws are one value only once in 2^32.
TEST(Seed, RandomIsDrawn) {
    std::uint32_t first = 0, second = 0;
    bool drawn = false;
    ASSERT_TRUE(pc::parse_seed("random", first, drawn));
    EXPECT_TRUE(drawn);
    ASSERT_TRUE(pc::parse_seed("random", second, drawn));
    EXPECT_NE(first, second);
}

TEST(Seed, ARefusedValueEndsWithExitCode2) {
    for (const std::string bad : {"4294967296", "-1", "random7", ""}) {
        const RunResult r = run_command({testing_support::bin_path("hats"), "--headless", "--seed", bad});
        EXPECT_EQ(r.exit_code, 2) << bad;
        EXPECT_NE(r.stderr_text.find("hats: --seed: "), std::string::npos) << bad << ": " << r.stderr_text;
    }
}

// dice seeds from the time of day: a seed would be overwritten, so it is
// refused with a pointer to the option that does choose its throws.
TEST(Seed, DiceRefusesASeedAndPointsToTheClock) {
    for (const std::string value : {"7", "random"}) {
        const RunResult r = run_command({testing_support::bin_path("dice"), "--headless", "--seed", value});
        EXPECT_EQ(r.exit_code, 2) << value;
        EXPECT_NE(r.stderr_text.find("dice: --seed: "), std::string::npos) << r.stderr_text;
        EXPECT_NE(r.stderr_text.find("--clock"), std::string::npos) << r.stderr_text;
    }
    const RunResult help = run_command({testing_support::bin_path("dice"), "--help"});
    EXPECT_EQ(help.stdout_text.find("--seed"), std::string::npos) << "dice does not offer --seed";
    const RunResult hats_help = run_command({testing_support::bin_path("hats"), "--help"});
    EXPECT_NE(hats_help.stdout_text.find("--seed"), std::string::npos);
}

}  // namespace
