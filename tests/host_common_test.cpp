// What the native hosts share: scripted keys delivered as the program's clock
// reaches them, the real-time clock across speed changes, the time of day
// that Randomize reads after a wait, and the text dump's characters.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dumps.h"
#include "machine.h"
#include "options.h"
#include "real_clock.h"
#include "script_feeder.h"
#include "time_of_day.h"

namespace {

using namespace std::chrono_literals;

pc::ScriptedKey key_at(std::uint64_t at_ms, std::uint8_t c) { return {at_ms, false, pc::Key::character(c)}; }
pc::ScriptedKey break_at(std::uint64_t at_ms) { return {at_ms, true, pc::Key{}}; }

TEST(ScriptFeeder, KeysReachTheMachineWhenTheClockReachesThem) {
    pc::KeyScript script;
    script.keys = {key_at(0, 'a'), key_at(0, 'b'), break_at(50), key_at(100, 'c')};
    pc::Machine m;
    pc::KeyPort port(m);
    pc::ScriptFeeder feeder(script);

    EXPECT_TRUE(feeder.deliver_due(port, 0)) << "both keys written for the start";
    EXPECT_EQ(m.keys_waiting(), 2u);
    EXPECT_EQ(feeder.next_at(), 50u);
    EXPECT_EQ(feeder.undelivered(), 2u);

    EXPECT_FALSE(feeder.deliver_due(port, 49)) << "nothing is due before its moment";
    EXPECT_FALSE(m.break_pending());

    EXPECT_TRUE(feeder.deliver_due(port, 120)) << "a late clock takes everything due at once";
    EXPECT_TRUE(m.break_pending());
    EXPECT_EQ(m.keys_waiting(), 3u);
    EXPECT_TRUE(feeder.exhausted());
    EXPECT_EQ(feeder.next_at(), std::nullopt);
    EXPECT_FALSE(feeder.deliver_due(port, 1'000'000));
    EXPECT_EQ(m.pop_key().code, 'a');
    EXPECT_EQ(m.pop_key().code, 'b');
    EXPECT_EQ(m.pop_key().code, 'c');
}

TEST(ScriptFeeder, AnEmptyScriptIsExhaustedFromTheStart) {
    const pc::KeyScript script;
    pc::ScriptFeeder feeder(script);
    EXPECT_TRUE(feeder.exhausted());
    EXPECT_EQ(feeder.undelivered(), 0u);
    EXPECT_EQ(feeder.next_at(), std::nullopt);
}

// The program clock is real time times the speed; a change of speed applies
// from the moment of the change, and the time shown does not jump.
TEST(RealClock, ASpeedChangeKeepsTheTimeAndChangesOnlyItsRate) {
    pc::RealClock clock(1000.0);
    std::this_thread::sleep_for(20ms);
    const std::uint64_t fast = clock.now_ms();
    EXPECT_GE(fast, 20'000u) << "20 ms of real time at speed 1000";
    clock.set_speed(1.0);
    EXPECT_EQ(clock.speed(), 1.0);
    const std::uint64_t slow = clock.now_ms();
    EXPECT_GE(slow, fast) << "the clock never runs back";
    EXPECT_LT(slow, fast + 1000) << "slowing down keeps what the fast clock showed, without jumping ahead";
}

TEST(RealClock, ProgramTimeMapsToRealTimeAtTheSpeedInForce) {
    pc::RealClock clock;
    clock.set_speed(4.0);
    const std::uint64_t now = clock.now_ms();
    const double span_ms =
        std::chrono::duration<double, std::milli>(clock.real_time_of(now + 4000) - clock.real_time_of(now)).count();
    EXPECT_NEAR(span_ms, 1000.0, 0.001)
        << "4 s of program time at speed 4 is 1 s of real time";
    EXPECT_LE(clock.real_time_of(0), pc::RealClock::Steady::now()) << "a moment already past is due now";

    const auto before = pc::RealClock::Steady::now();
    const auto due = clock.delay_end(1000);
    const auto after = pc::RealClock::Steady::now();
    EXPECT_GE(due - before, 250ms) << "the first Delay counts from its call";
    EXPECT_LE(due - after, 250ms);
}

// Delays keep to one timeline: a wait that ends late, or work between two
// delays, is made up in the next delay, up to a bound.
TEST(RealClock, DelaysFollowOneAnotherOnOneTimeline) {
    using Steady = pc::RealClock::Steady;
    pc::RealClock clock(100.0);
    const Steady::time_point first = clock.delay_end(20);
    EXPECT_EQ(clock.delay_end(20) - first, 200us) << "Delay(20) at speed 100, shorter than any tick";
    EXPECT_EQ(clock.delay_end(20) - first, 400us);

    clock.set_speed(1.0);
    const Steady::time_point due = clock.delay_end(20);
    std::this_thread::sleep_until(due + 10ms);  // woke 10 ms late
    EXPECT_EQ(clock.delay_end(20) - due, 20ms) << "the lateness is made up";

    std::this_thread::sleep_for(pc::RealClock::kMostLatenessMadeUp + 50ms);
    const Steady::time_point before = Steady::now();
    const Steady::time_point held_up = clock.delay_end(20);
    const Steady::time_point after = Steady::now();
    EXPECT_GE(held_up, before - pc::RealClock::kMostLatenessMadeUp + 20ms) << "a long hold-up is made up only in part";
    EXPECT_LE(held_up, after - pc::RealClock::kMostLatenessMadeUp + 20ms);

    clock.restart_delay_timeline();
    const Steady::time_point read_at = Steady::now();
    EXPECT_GE(clock.delay_end(20) - read_at, 20ms) << "after a key was read, a Delay counts from its call";
}

// A stopped clock stands still (the host's housekeeping at the end of a run
// is no program time); going on from a time starts it again.
TEST(RealClock, AStoppedClockStandsStillUntilItGoesOn) {
    pc::RealClock clock(1000.0);
    std::this_thread::sleep_for(5ms);
    clock.stop();
    const std::uint64_t stopped = clock.now_ms();
    EXPECT_GE(stopped, 5'000u) << "stopping keeps the time the clock had reached";
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(clock.now_ms(), stopped) << "20 ms of real time at speed 1000 after the stop";

    clock.go_on_from(0);
    EXPECT_LT(clock.now_ms(), 5'000u) << "going on from 0 starts the clock afresh";
    std::this_thread::sleep_for(5ms);
    EXPECT_GE(clock.now_ms(), 5'000u) << "and it runs again";
}

TEST(TimeOfDay, TheStartIsTheClockOptionWhenGiven) {
    pc::Options options;
    options.clock = pc::TimeOfDay{7, 8, 9, 10};
    const pc::TimeOfDay t = pc::start_time_of_day(options);
    EXPECT_EQ((std::vector<int>{t.hour, t.minute, t.second, t.hundredths}), (std::vector<int>{7, 8, 9, 10}));
}

TEST(TimeOfDay, AdvancesByTheProgramClockAndWrapsAtMidnight) {
    struct Case {
        pc::TimeOfDay start;
        std::uint64_t elapsed_ms;
        pc::TimeOfDay expected;
    };
    const std::vector<Case> cases = {
        {{12, 0, 0, 0}, 0, {12, 0, 0, 0}},
        {{12, 0, 0, 0}, 9, {12, 0, 0, 0}},                // not a whole hundredth yet
        {{12, 0, 0, 0}, 2000, {12, 0, 2, 0}},             // a two-second pause
        {{12, 0, 59, 99}, 10, {12, 1, 0, 0}},             // carries into the minutes
        {{12, 59, 59, 99}, 10, {13, 0, 0, 0}},            // and the hours
        {{23, 59, 59, 95}, 100, {0, 0, 0, 5}},            // past midnight
        {{1, 2, 3, 4}, 3 * 86'400'000ull, {1, 2, 3, 4}},  // whole days later
    };
    for (const Case& c : cases) {
        const pc::TimeOfDay t = pc::time_of_day_after(c.start, c.elapsed_ms);
        EXPECT_EQ((std::vector<int>{t.hour, t.minute, t.second, t.hundredths}),
                  (std::vector<int>{c.expected.hour, c.expected.minute, c.expected.second, c.expected.hundredths}))
            << c.start.hour << ":" << c.start.minute << ":" << c.start.second << "." << c.start.hundredths << " + "
            << c.elapsed_ms << " ms";
    }
}

// The text dump is UTF-8, one line per row; a code that the machine has no
// character for shows as U+FFFD, so that it is never taken for a blank.
TEST(TextDump, CodesWithoutACharacterBecomeTheReplacementCharacter) {
    pc::Machine m;
    for (std::uint8_t c : {std::uint8_t{'A'}, std::uint8_t{133}, std::uint8_t{200}, std::uint8_t{1}}) m.write_char(c);
    const std::string dump = pc::text_grid(m);
    const std::string first_row = dump.substr(0, dump.find('\n'));
    EXPECT_EQ(first_row.substr(0, 9), "A\xC3\xA0\xEF\xBF\xBD\xEF\xBF\xBD") << "A, a grave, two unknown codes";
    EXPECT_EQ(first_row.substr(9), std::string(76, ' '));
    std::size_t lines = 0;
    for (char c : dump) lines += c == '\n';
    EXPECT_EQ(lines, static_cast<std::size_t>(pc::Machine::kRows));
}

}  // namespace
