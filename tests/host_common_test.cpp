// What the hosts share: scripted keys delivered as the program's clock
// reaches them, the one timeline of waits and its real clock, the program's
// time in a host, the time of day that Randomize reads after a wait, and the
// text dump's characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dumps.h"
#include "machine.h"
#include "options.h"
#include "program_time.h"
#include "real_clock.h"
#include "script_feeder.h"
#include "time_of_day.h"
#include "timeline.h"

namespace {

using namespace std::chrono_literals;

pc::ScriptedKey key_at(std::uint64_t at_ms, std::uint8_t c) { return {at_ms, false, pc::Key::character(c)}; }
pc::ScriptedKey break_at(std::uint64_t at_ms) { return {at_ms, true, pc::Key{}}; }

TEST(ScriptFeeder, KeysReachTheMachineWhenTheClockReachesThem) {
    pc::KeyScript script;
    script = pc::KeyScript({key_at(0, 'a'), key_at(0, 'b'), break_at(50), key_at(100, 'c')});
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

// --- The one timeline ------------------------------------------------------

// A run of Delays with a little work between them and each wake late (a
// browser's timer, a sleep rounded up) lasts its program time divided by the
// speed: the lateness does not add up.
TEST(Timeline, ARunOfDelaysLastsItsProgramTimeDividedByTheSpeed) {
    struct Case {
        double speed, work_ms, late_ms;
    };
    for (const Case c : {Case{1, 0.3, 1.5}, Case{100, 0.02, 0.1}, Case{0.5, 2.0, 4.0}, Case{3, 0, 0}}) {
        pc::Timeline t(c.speed);
        t.start(0);
        double now = 0;
        for (int i = 0; i < 1000; ++i) {
            now += c.work_ms;
            t.wait_program_time(now, 20);
            now = std::max(now, t.wait_end()) + c.late_ms;
            t.end_wait(now);
        }
        const double ideal = 20000 / c.speed;
        EXPECT_NEAR(now, ideal, c.work_ms + c.late_ms + 1e-6) << "speed " << c.speed;
        EXPECT_EQ(t.program_ms(), 20000u) << "speed " << c.speed;
    }
}

// What a Delay makes up for is at most kMostLatenessMadeUpMs: hats' 2 s
// pause after a long piece of work still lasts at least 1.9 s, and a stall
// is not paid back by rushing.
TEST(Timeline, NoWaitIsShortenedByMoreThanTheMostMadeUp) {
    pc::Timeline t;
    t.start(0);
    t.wait_program_time(0, 20);
    t.end_wait(20);
    t.wait_program_time(5020, 2000);  // 5 s of work since
    EXPECT_DOUBLE_EQ(t.wait_end() - 5020, 2000 - pc::Timeline::kMostLatenessMadeUpMs);
    t.end_wait(6920);
    t.wait_program_time(6950, 2000);  // 30 ms of work: made up whole
    EXPECT_DOUBLE_EQ(t.wait_end(), 8920);
    t.end_wait(8925);  // woke 5 ms late
    EXPECT_EQ(t.program_ms(), 4020u);
    t.wait_program_time(8935, 20);
    EXPECT_DOUBLE_EQ(t.wait_end(), 8940) << "a Delay ends 20 ms after the end of the one before";
}

// The speed keys change what is left of a wait; what passed stays.
TEST(Timeline, ASpeedChangeStretchesWhatIsLeftOfAWait) {
    pc::Timeline t(1);
    t.start(0);
    t.wait_program_time(0, 1000);
    t.set_speed(400, 4);
    EXPECT_DOUBLE_EQ(t.wait_end(), 400 + 600 / 4.0);
    t.set_speed(450, 0.5);
    EXPECT_DOUBLE_EQ(t.wait_end(), 450 + (600 - 200) / 0.5);
    t.end_wait(t.wait_end());
    EXPECT_EQ(t.program_ms(), 1000u) << "the Delay is program time in full, whatever the speed";
    t.set_speed(2000, 2);  // between waits, 750 ms after the end of the last
    t.wait_program_time(2000, 100);
    EXPECT_DOUBLE_EQ(t.wait_end(), 2000 - pc::Timeline::kMostLatenessMadeUpMs + 50);
}

// A wait a person ends is program time as long as it lasted, at the speed,
// and the next Delay counts from the key; a key that a person types while
// the program waits for a scripted one ends the wait with the time so far.
TEST(Timeline, AWaitForAPersonLastsAsLongAsItDid) {
    pc::Timeline t(2);
    t.start(0);
    t.wait_for_person(500);
    EXPECT_EQ(t.wait_end(), pc::Timeline::kNever);
    t.end_wait(1500);
    EXPECT_EQ(t.program_ms(), 2000u);
    t.wait_program_time(1500, 1000);
    EXPECT_DOUBLE_EQ(t.wait_end(), 2000);
    t.end_wait(1600);  // a key came
    EXPECT_EQ(t.program_ms(), 2200u);
    t.wait_program_time(1600, 20);
    EXPECT_DOUBLE_EQ(t.wait_end(), 1610) << "counts from the key";
    t.end_wait(1610 - 1e-9, true);
    EXPECT_EQ(t.program_ms(), 2220u) << "a wait that ran out is whole, its clock a hair before its end";
    t.wait_for_person(1700);
    t.end_wait(1701, true);
    EXPECT_EQ(t.program_ms(), 2222u) << "a wait for a person is never whole";
}

// A trial's pause lies on the timeline (chained to the Delay before it,
// divided by the speed) and is no program time.
TEST(Timeline, APauseIsOnTheTimelineButNotProgramTime) {
    pc::Timeline t(4);
    t.start(0);
    t.wait_program_time(0, 400);
    t.end_wait(t.wait_end() + 3);  // woke 3 ms late
    t.pause(103, 40);
    EXPECT_DOUBLE_EQ(t.wait_end(), 110);
    t.end_wait(110);
    t.pause(110, 40);
    t.end_wait(120);
    t.pause(120, 40);
    t.set_speed(125, 1);  // the speed keys during a pause: 20 ms of it left, now at speed 1
    EXPECT_DOUBLE_EQ(t.wait_end(), 145);
    t.end_wait(145);
    EXPECT_EQ(t.program_ms(), 400u);
    EXPECT_EQ(t.paused_ms(), 120u);
    EXPECT_EQ(t.pauses(), 3u);
}

// The real clock of a native host stands still while the run is stopped
// (Ctrl+Z), and goes on from where it stood.
TEST(RealClock, APauseIsNoRealTimeOfTheRun) {
    pc::RealClock clock;
    std::this_thread::sleep_for(5ms);
    clock.pause();
    const double paused = clock.now_ms();
    EXPECT_GE(paused, 5.0);
    // A stop long beside what a busy machine takes between two calls.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(clock.now_ms(), paused);
    EXPECT_EQ(clock.steady_of(paused + 1), pc::RealClock::Steady::time_point::max())
        << "no moment to come is reached while the clock stands still";
    EXPECT_LE(clock.steady_of(paused - 1), pc::RealClock::Steady::now()) << "a moment past is past";
    clock.go_on();
    EXPECT_LT(clock.now_ms(), paused + 200) << "the 300 ms stopped are not counted";
    const auto before = pc::RealClock::Steady::now();
    const auto at = clock.steady_of(clock.now_ms() + 1000);
    EXPECT_GE(at - before, 999ms);
    EXPECT_EQ(clock.steady_of(pc::Timeline::kNever), pc::RealClock::Steady::time_point::max());
}

// --- Program time in a host ------------------------------------------------

// A host whose waits wake late by a varying amount, at a chosen speed: what
// the program sees (which keys, at which wait, at which program time) must
// not depend on either.
class LateHost final : public pc::ProgramTime::Waits {
public:
    explicit LateHost(double poll_ms, unsigned seed = 1) : poll_ms_(poll_ms), seed_(seed) {}
    double real_ms() override { return now_; }
    double poll_real_ms() const override { return poll_ms_; }
    void wait_real(const pc::Machine& m, pc::KeyPort&, const pc::Timeline& t, bool until_key) override {
        ++waits;
        if (until_key && m.key_waiting()) return;
        seed_ = seed_ * 1103515245u + 12345u;
        now_ = std::max(now_, t.wait_end()) + (seed_ >> 16) % 7;  // 0 to 6 ms late
    }
    void work(double ms) { now_ += ms; }
    int waits = 0;

private:
    double now_ = 0;
    double poll_ms_;
    unsigned seed_;
};

// What the program saw: at each step, the program time and the keys in the
// machine.
struct Seen {
    std::uint64_t program_ms;
    std::size_t keys;
    bool broken;
    friend bool operator==(const Seen&, const Seen&) = default;
};

std::vector<Seen> run_script(const pc::KeyScript& script, double speed, double poll_ms, unsigned seed) {
    pc::ProgramTime time(script, speed, 40);
    LateHost host(poll_ms, seed);
    pc::Machine m;
    pc::KeyPort port(m);
    time.start(0);
    std::vector<Seen> seen;
    // Notes what the program sees, then reads the keys.
    const auto note = [&] {
        seen.push_back({time.program_ms(), m.keys_waiting(), m.break_pending()});
        while (m.key_waiting()) m.pop_key();
    };
    time.wait_for_key(m, port, host, pc::KeyWait::Read);  // the first prompt
    note();
    for (int i = 0; i < 30; ++i) {  // trials: a Delay in some, work in all
        host.work(3);
        if (i % 4 == 0) time.delay(m, port, host, 20);
        time.trial_finished(m, port, host);
        note();
    }
    while (!m.break_pending()) {  // a KeyPressed loop at the end, keys read as they come
        time.wait_for_key(m, port, host, pc::KeyWait::Poll);
        while (m.key_waiting()) m.pop_key();
    }
    note();
    return seen;
}

TEST(ProgramTime, TheSameKeysReachTheProgramAtTheSamePointsAtEverySpeed) {
    pc::KeyScript script;
    script = pc::KeyScript({key_at(0, '1'), key_at(0, '\r'), key_at(30, 'a'), key_at(110, 'b'), break_at(3000)});
    const std::vector<Seen> headless = run_script(script, 1, pc::Timeline::kNever, 1);
    ASSERT_EQ(headless.front(), (Seen{0, 2, false})) << "the keys written for the start come at the first read";
    EXPECT_EQ(headless[1], (Seen{20, 0, false})) << "'a' not before its time";
    EXPECT_EQ(headless[5], (Seen{40, 1, false})) << "'a' at the end of the first Delay that reached its time";
    EXPECT_EQ(headless[2], (Seen{20, 0, false})) << "trials with no Delay take no program time";
    EXPECT_EQ(headless.back(), (Seen{3000, 0, true})) << "the Break when the polls reached its time";
    for (const double speed : {0.5, 1.0, 7.0, 100.0}) {
        for (const double poll_ms : {10.0, 16.0, 33.0}) {
            EXPECT_EQ(run_script(script, speed, poll_ms, static_cast<unsigned>(speed * poll_ms)), headless)
                << "speed " << speed << ", polls of " << poll_ms << " ms";
        }
    }
}

// A trial during which no program time passed is held for the trial pause;
// one with a Delay in it is not.
TEST(ProgramTime, OnlyATrialThatTookNoProgramTimeIsHeld) {
    const pc::KeyScript none;
    pc::ProgramTime time(none, 2, 40);
    LateHost host(10);
    pc::Machine m;
    pc::KeyPort port(m);
    time.start(0);
    EXPECT_TRUE(time.trial_finished(m, port, host));
    EXPECT_EQ(host.waits, 1);
    EXPECT_NEAR(host.real_ms(), 20, 7) << "40 ms at speed 2";
    time.delay(m, port, host, 100);
    EXPECT_FALSE(time.trial_finished(m, port, host));
    EXPECT_EQ(host.waits, 2) << "no pause after a trial with a Delay";
    EXPECT_TRUE(time.trial_finished(m, port, host));
    EXPECT_EQ(time.program_ms(), 100u);
    EXPECT_EQ(time.timeline().paused_ms(), 80u);

    pc::ProgramTime unpaused(none, 1, 0);
    LateHost quiet(10);
    EXPECT_TRUE(unpaused.trial_finished(m, port, quiet)) << "the rule holds with no pause (the recording's)";
    EXPECT_EQ(quiet.waits, 0);
}

// Scripted keys never arrive before their time, even where the program is
// busy (its output) rather than waiting: only the end of a wait gives them.
TEST(ProgramTime, ScriptedKeysComeOnlyAtTheEndOfAWait) {
    pc::KeyScript script;
    script = pc::KeyScript({key_at(0, '1'), break_at(0)});
    pc::ProgramTime time(script, 100, 0);
    LateHost host(16);
    pc::Machine m;
    pc::KeyPort port(m);
    time.start(0);
    host.work(5000);
    EXPECT_EQ(m.keys_waiting(), 0u);
    time.delay(m, port, host, 1);
    EXPECT_EQ(m.keys_waiting(), 1u);
    EXPECT_TRUE(m.break_pending());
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
