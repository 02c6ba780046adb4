// The services the programs call, run in process on a fake host: line input
// and integer reading, the editing keys, Ctrl-Break, run-time errors.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "crt.h"
#include "graph3.h"
#include "kbd.h"
#include "runtime.h"
#include "support/fake_host.h"
#include "trial.h"

using testing_support::FakeHost;
using testing_support::grid_row;
using testing_support::run_on;

namespace {

// One row of the table below; an empty `value` stands for a line that must end the run instead of
// yielding a number.
struct ReadCase {
    std::string typed;
    std::optional<int> value;  // nothing: run-time error 106
};

// One Read from what was typed; the value, or nothing on error 106.
std::optional<int> read_one(const std::string& typed, int& exit_code) {
    FakeHost host;
    host.type(typed);
    std::int16_t v = 0;
    exit_code = run_on(host, [&] { Read(v); });
    // Nothing comes back for any nonzero exit code, not just 106, so the caller needs `exit_code`
    // as well to tell a bad number from, say, the 124 of a script that ran out.
    if (exit_code != 0) return std::nullopt;
    return v;
}

// A number is accepted over 32 bits and its low 16 bits are kept as a signed value: 65636 - 65536
// = 100, and 40000 - 65536 = -25536. 2147483647 is $7FFFFFFF, whose low half $FFFF reads as -1,
// while 2147483648 no longer fits and is an error. In hexadecimal all 32 bits may be set, so
// $ffffffff is accepted as -1.
TEST(IntegerRead, TableOfTypedLines) {
    const std::vector<ReadCase> cases = {
        {"65636\n", 100},         {"32768\n", -32768},      {"$FFFF\n", -1},
        {"$ffffffff\n", -1},      {"$100000000\n", {}},     {"2147483648\n", {}},
        {"2147483647\n", -1},     {"-2147483648\n", {}},    {"-$10\n", -16},
        {"+$1F4\n", 500},         {"+7\n", 7},              {"-0\n", 0},
        {"12a\n", {}},            {"+\n", {}},              {"$\n", {}},
        {"\x8a\n", {}},  // è
        {"   42   \n", 42},       {"\n\n  9\n", 9},         {"40000\n", -25536},
        {"$7FFFFFFF\n", -1},      {"-$80000000\n", 0},      {"5-\n", {}},
        // Only the first 32 characters of a run count, the rest is taken along.
        {std::string(32, '0') + "99\n", 0},
        {std::string(31, '0') + "7x\n", 7},
        {std::string(33, '1') + "\n", {}},
    };
    for (const ReadCase& c : cases) {
        int code = 0;
        const std::optional<int> got = read_one(c.typed, code);
        // Comparing the optionals also checks the exit code, because `got` is empty after any
        // failed run. The other branch looks at the code itself, since an empty `got` would not
        // show which error ended the run.
        if (c.value) {
            EXPECT_EQ(got, c.value) << "typed " << c.typed;
        } else {
            EXPECT_EQ(code, 106) << "typed " << c.typed;
        }
    }
}

TEST(IntegerRead, TwoNumbersOnOneLineFeedTwoReads) {
    FakeHost host;
    host.type("150 7\n");
    std::int16_t a = 0, b = 0;
    // The first Read takes the whole typed line and leaves " 7" pending. The Write in between must
    // not discard that rest, or the second Read would ask for keys that are gone and the run would
    // end with 124.
    EXPECT_EQ(run_on(host, [&] { Read(a); Write("x"); Read(b); }), 0);
    EXPECT_EQ(a, 150);
    EXPECT_EQ(b, 7);
    EXPECT_TRUE(host.keys.empty());
}

TEST(IntegerRead, ReadLnDropsTheRestOfTheLine) {
    FakeHost host;
    host.type("500 abc\n7\n");
    std::int16_t a = 0, b = 0;
    // Had " abc" stayed pending, the second ReadLn would have tried to convert it and stopped with
    // 106 instead of reading 7.
    EXPECT_EQ(run_on(host, [&] { ReadLn(a); ReadLn(b); }), 0);
    EXPECT_EQ(a, 500);
    EXPECT_EQ(b, 7);
}

TEST(IntegerRead, AKeyScriptWithNoNumberLeftEndsTheRun) {
    FakeHost host;
    host.type("\n\n");
    std::int16_t a = 0;
    // Blank lines are skipped while looking for a number, so both Enters are used up. The next
    // wait finds the key list empty, and the fake host ends the run with 124.
    EXPECT_EQ(run_on(host, [&] { Read(a); }), 124);
}

TEST(LineEditing, EchoAndEditingKeys) {
    struct Case {
        std::string typed;
        int value;
        std::string row1;  // what row 1 shows afterwards (trailing blanks dropped)
    };
    // Some literals are split in two because a hex escape in C++ takes in every hex digit that
    // follows: unsplit, "\x133" would be one escape and not Ctrl-S followed by 3.
    const std::vector<Case> cases = {
        {"12\b3\n", 13, "13"},                  // Backspace erases the last character
        {"12\x13" "3\n", 13, "13"},             // so does Ctrl-S
        {"99\x1b" "4\n", 4, "4"},               // Esc erases the whole line
        {"99\x01" "5\n", 5, "5"},               // so does Ctrl-A
        {"\b\b7\n", 7, "7"},                    // nothing to erase: nothing happens
        {"8\x03\x1a\x02\t\n", 8, "8"},          // other control keys are ignored
    };
    for (const Case& c : cases) {
        FakeHost host;
        host.type(c.typed);
        std::int16_t v = 0;
        EXPECT_EQ(run_on(host, [&] { Read(v); }), 0) << c.typed;
        EXPECT_EQ(v, c.value) << c.typed;
        std::string row = grid_row(1);
        // On an all-blank row `find_last_not_of` gives npos, and npos + 1 is 0, so the whole
        // string is erased as intended.
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(row, c.row1) << c.typed;
        EXPECT_EQ(pc::the_pc().machine.cursor_row(), 2) << "Enter moves to the next row";
        EXPECT_EQ(pc::the_pc().machine.cursor_column(), 1);
    }
}

TEST(LineEditing, ExtendedKeysAreIgnored) {
    FakeHost host;
    // The key list is filled directly here because `type` can only make character keys.
    host.keys = {pc::Key::character('4'), pc::Key::extended_key(pc::scan::kLeft),
                 pc::Key::extended_key(pc::scan::kF1), pc::Key::character('2'), pc::Key::character(13)};
    std::int16_t v = 0;
    EXPECT_EQ(run_on(host, [&] { Read(v); }), 0);
    EXPECT_EQ(v, 42);
}

TEST(LineEditing, CtrlDAndCtrlFRetypeThePreviousLine) {
    FakeHost host;
    // Previous line "1234"; then Ctrl-D twice gives "12", Ctrl-F the rest.
    host.type("1234\n\x04\x04\n\x06\n");
    std::int16_t a = 0, b = 0, c = 0;
    // Ctrl-D brings back one character at a time and Ctrl-F all that are left. On the third line
    // nothing has been retyped yet, so Ctrl-F alone yields the complete previous line.
    EXPECT_EQ(run_on(host, [&] { ReadLn(a); ReadLn(b); ReadLn(c); }), 0);
    EXPECT_EQ(a, 1234);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(c, 12) << "the previous line is now \"12\"";
}

TEST(LineEditing, AtMost126CharactersPerLine) {
    FakeHost host;
    host.type(std::string(130, '1') + "\n");
    std::int16_t v = 0;
    // Error 106 is expected because even the first 32 ones are far too large for 32 bits. The four
    // ones beyond the limit must leave no echo, which is why column 47 of row 2 is checked for a
    // blank.
    EXPECT_EQ(run_on(host, [&] { Read(v); }), 106);
    // 126 echoed characters: row 1 full, 46 on row 2, then the error message.
    EXPECT_EQ(grid_row(2).substr(0, 47), std::string(46, '1') + " ");
}

TEST(RuntimeError, MessageAtTheCursorAndExitCode) {
    FakeHost host;
    host.type("abc\n");
    std::int16_t v = 0;
    // "abc" is echoed on row 5 and Enter moves the cursor to row 6, where the message starts. Its
    // first 30 characters end with the address, so index 30 is the closing full stop, and the
    // cursor ends up one row further down.
    EXPECT_EQ(run_on(host, [&] { GotoXY(1, 5); Read(v); }), 106);
    EXPECT_EQ(grid_row(6).substr(0, 30), "Runtime error 106 at 0000:0000");
    EXPECT_EQ(grid_row(6)[30], '.');
    EXPECT_EQ(pc::the_pc().machine.cursor_row(), 7);
}

TEST(CtrlBreak, ActedOnAtTheNextTextOutputNotAtDrawing) {
    FakeHost host;
    // The fake host presses Break during the next delay or key wait, once, and then clears the
    // flag.
    host.break_at_next_wait = true;
    bool drew = false;
    const int code = run_on(host, [&] {
        HiRes();
        Delay(10);  // the Break arrives here
        Draw(0, 0, 10, 0, 1);
        GotoXY(3, 3);
        // Set after the drawing and the cursor move but before the Write, so it proves that the
        // program was still running after both. The Write then ends the run: "^C" appears at the
        // position GotoXY chose, column 3 of row 3, in place of its text.
        drew = true;
        Write("never");
    });
    EXPECT_EQ(code, 255);
    EXPECT_TRUE(drew);
    EXPECT_EQ(pc::the_pc().machine.pixel(10, 0), 1);
    EXPECT_EQ(grid_row(3).substr(0, 4), "  ^C");
    EXPECT_EQ(pc::the_pc().machine.cursor_row(), 4);
}

TEST(CtrlBreak, ActedOnAtAKeyReadAndAtKeyPressed) {
    for (int which = 0; which < 3; ++which) {
        FakeHost host;
        host.break_at_next_wait = true;
        std::int16_t v = 0;
        // No keys are typed, yet the code must be 255 and not 124: the host checks its Break flag
        // before it looks at the empty key list. The KeyPressed loop has no other way out than the
        // Break.
        const int code = run_on(host, [&] {
            if (which == 0) ReadKbd();
            if (which == 1) Read(v);
            if (which == 2) while (!KeyPressed()) {}
        });
        EXPECT_EQ(code, 255) << which;
        EXPECT_EQ(grid_row(1).substr(0, 2), "^C") << which;
    }
}

TEST(Keyboard, KbdReadsExtendedKeysAs27AndKeyPressedLeavesTheKey) {
    FakeHost host;
    host.keys = {pc::Key::extended_key(pc::scan::kUp), pc::Key::character('q')};
    char first = 0;
    bool pressed = false;
    // KeyPressed may only look. If it took the key it reports, the count of waiting keys below
    // would no longer be 1.
    EXPECT_EQ(run_on(host, [&] { first = ReadKbd(); pressed = KeyPressed(); }), 0);
    EXPECT_EQ(first, 27);
    EXPECT_TRUE(pressed);
    EXPECT_EQ(pc::the_pc().machine.keys_waiting(), 1u);
}

TEST(Delay, AdvancesTheHostClockByItsLength) {
    FakeHost host;
    // Zero and negative lengths must add nothing. The host counts in unsigned 64-bit milliseconds,
    // so a -5 converted straight to that type would wrap the sum round to 2015.
    EXPECT_EQ(run_on(host, [&] { Delay(2000); Delay(0); Delay(-5); Delay(20); }), 0);
    EXPECT_EQ(host.now, 2020u);
}

TEST(Output, NumbersAndRealsAtTheCursor) {
    FakeHost host;
    // For reals the second argument is the minimum width and the third the number of decimals.
    // Width 1 pads nothing, so 1/8 fills columns 6 to 13; width 6 puts two blanks before 0.03,
    // which ends in column 19, and "!" takes column 20.
    EXPECT_EQ(run_on(host, [&] {
        Write(-305);
        Write(' ');
        Write(Real(1) / Real(8), 1, 6);
        Write(Real(1) / Real(36), 6, 2);
        WriteLn("!");
        Write("x");
    }), 0);
    EXPECT_EQ(grid_row(1).substr(0, 21), "-305 0.125000  0.03! ");
    EXPECT_EQ(grid_row(2)[0], 'x');
}

TEST(Randomness, RandSeedStartsAtZeroAndRandomizeReadsTheClock) {
    FakeHost host;
    // A leftover seed shows that each run resets it. From 0 the first draw moves the state to 0 *
    // 134775813 + 1 = 1, and the value drawn is that state over 2^32, written below as two
    // divisions by 65536.
    RandSeed = 12345;
    Real first;
    EXPECT_EQ(run_on(host, [&] { first = Random(); }), 0);
    EXPECT_EQ(RandSeed, 1u);
    EXPECT_TRUE(first == Real(1) / Real(65536) / Real(65536));
    host.clock = pc::TimeOfDay{12, 34, 56, 78};
    EXPECT_EQ(run_on(host, [&] { Randomize(); }), 0);
    // The seed's bytes, high to low: seconds, hundredths, hours, minutes.
    EXPECT_EQ(RandSeed, (56u << 24) | (78u << 16) | (12u << 8) | 34u);
}

// The host contract: after every output the host is shown the screen as the
// output left it, before the program goes on; a wait says whether it blocks.
using testing_support::HostCall;

// The version counts changes of what is shown, so two equal readings mean that the screen did not
// change in between.
std::uint64_t version_now() { return pc::the_pc().machine.version(); }

TEST(HostContract, EveryOutputIsPresentedAsItLeftTheScreen) {
    struct Case {
        const char* name;
        bool graphics;  // drawing calls need a graphics screen
        std::function<void()> output;
    };
    const std::vector<Case> cases = {
        {"Write text", false, [] { Write("hat"); }},
        {"Write char", false, [] { Write('x'); }},
        {"Write integer", false, [] { Write(42); }},
        {"Write real", false, [] { Write(Real(1) / Real(8), 1, 3); }},
        {"WriteLn", false, [] { WriteLn(); }},
        {"WriteLn text", false, [] { WriteLn("ok"); }},
        {"ClrScr", false, [] { ClrScr(); }},
        {"HiRes", false, [] { HiRes(); }},
        {"GraphColorMode", false, [] { GraphColorMode(); }},
        {"Palette", true, [] { Palette(2); }},
        {"Draw", true, [] { Draw(0, 0, 30, 10, 1); }},
        {"Plot", true, [] { Plot(5, 5, 2); }},
        {"Circle", true, [] { Circle(50, 50, 20, 3); }},
        {"FillShape", true, [] { Circle(50, 50, 20, 3); FillShape(50, 50, 1, 3); }},
        {"text on graphics", true, [] { Write("1"); }},
    };
    for (const Case& c : cases) {
        FakeHost host;
        run_on(host, [&] {
            if (c.graphics) GraphColorMode();
            // Both marks are taken after the switch to graphics, so its own change and its own
            // presentation are not credited to the output under test.
            const std::uint64_t before = version_now();
            const std::size_t calls_before = host.calls.size();
            c.output();
            // A failed ASSERT leaves only this lambda, so the remaining cases still run. Requiring
            // a changed version first matters: with an unchanged screen, the comparison of
            // versions below could pass without proving anything.
            ASSERT_NE(version_now(), before) << c.name << " changes the screen";
            ASSERT_GT(host.calls.size(), calls_before) << c.name << " is never presented";
            EXPECT_EQ(host.calls.back().kind, HostCall::Present) << c.name;
            EXPECT_EQ(host.calls.back().version, version_now()) << c.name << ": the host saw an older screen";
        });
    }
}

TEST(HostContract, CursorMovesAndColoursWaitForTheNextOutput) {
    FakeHost host;
    run_on(host, [&] {
        GotoXY(10, 5);
        TextBackground(1);
    });
    // Neither call may present the screen by itself, so the record holds only the Finish that
    // closes the run.
    ASSERT_EQ(host.calls.size(), 1u) << "nothing but the end is shown";
    EXPECT_EQ(host.calls[0].kind, HostCall::Finish);
}

std::vector<HostCall::Kind> kinds(const FakeHost& host) {
    std::vector<HostCall::Kind> out;
    for (const HostCall& call : host.calls) out.push_back(call.kind);
    return out;
}

TEST(HostContract, KeyPressedPollsAndKeyReadsBlock) {
    FakeHost host;
    host.type("ab");
    bool waiting = false, still_waiting = false;
    char read = 0;
    // The first KeyPressed finds no key, and the poll it makes lets the fake host deliver one, so
    // it already answers true. From then on a host call is made only when no key is waiting, which
    // leaves one Poll and one Read for four calls.
    run_on(host, [&] {
        waiting = KeyPressed();        // none yet: a poll, which brings 'a'
        still_waiting = KeyPressed();  // 'a' waits: no call at all
        read = ReadKbd();              // takes 'a' without waiting
        ReadKbd();                     // none: a blocking read, which brings 'b'
    });
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(still_waiting);
    EXPECT_EQ(read, 'a');
    EXPECT_EQ(kinds(host), (std::vector<HostCall::Kind>{HostCall::Poll, HostCall::Read, HostCall::Finish}));
}

TEST(HostContract, EachTypedKeyIsEchoedAndPresentedBeforeTheNextRead) {
    FakeHost host;
    host.type("12\n");
    std::int16_t v = 0;
    run_on(host, [&] { Read(v); });
    EXPECT_EQ(kinds(host), (std::vector<HostCall::Kind>{HostCall::Read, HostCall::Present, HostCall::Read,
                                                         HostCall::Present, HostCall::Read, HostCall::Present,
                                                         HostCall::Finish}));
    // Odd entries are the presentations and the entry before each is the read that brought the
    // key. A higher version shows that the echo, or the cursor move for Enter, was drawn before
    // presenting. Finish has index 6 and is not visited.
    for (std::size_t i = 1; i < host.calls.size(); i += 2) {
        EXPECT_GT(host.calls[i].version, host.calls[i - 1].version) << "call " << i << " shows the echo";
    }
}

TEST(HostContract, DelaysAndTrialsChangeNothingShown) {
    FakeHost host;
    run_on(host, [&] {
        Write("1");
        Delay(20);
        ReportTrial({1, pc::TrialValue(Real(1) / Real(2), 2)});
    });
    ASSERT_EQ(kinds(host), (std::vector<HostCall::Kind>{HostCall::Present, HostCall::Delay, HostCall::TrialFinished,
                                                         HostCall::Finish}));
    // The Write has already been presented at call 0, so the delay, the trial report and the end
    // must all see that same version.
    for (const HostCall& call : host.calls) EXPECT_EQ(call.version, host.calls[0].version);
    ASSERT_EQ(host.trials.size(), 1u);
    ASSERT_EQ(host.trials[0].size(), 2u);
    EXPECT_EQ(host.trials[0][0].integer, 1);
    EXPECT_TRUE(host.trials[0][1].is_real);
    EXPECT_EQ(host.trials[0][1].decimals, 2);
}

TEST(HostContract, TheEndIsShownTheLastScreenAfterEveryWayOut) {
    struct Case {
        const char* name;
        int exit_code;
        std::function<void()> body;
    };
    std::int16_t v = 0;
    const std::vector<Case> cases = {
        {"the end of the main block", 0, [] { Write("done"); }},
        {"Halt", 3, [] { Write("x"); Halt(3); }},
        {"a run-time error", 106, [&v] { Read(v); }},
    };
    for (const Case& c : cases) {
        FakeHost host;
        // Only the third case reads these keys: "x" is no number, which produces the run-time
        // error.
        host.type("x\n");
        EXPECT_EQ(run_on(host, c.body), c.exit_code) << c.name;
        ASSERT_FALSE(host.calls.empty()) << c.name;
        EXPECT_EQ(host.calls.back().kind, HostCall::Finish) << c.name;
        EXPECT_EQ(host.calls.back().version, version_now()) << c.name;
        // This guards the index below: with fewer than two calls, `size() - 2` would wrap round,
        // as the size is unsigned.
        ASSERT_GE(host.calls.size(), 2u) << c.name;
        EXPECT_EQ(host.calls[host.calls.size() - 2].version, version_now())
            << c.name << ": the last output was presented before the end";
    }
}

}  // namespace

// A trial's row as --data writes it: the screen's digits, commas between,
// a point for the decimals, no padding.
TEST(TrialRow, ValuesAsTheScreenWritesThem) {
    struct Case {
        std::vector<pc::TrialValue> row;
        std::string text;
    };
    // A plain integer becomes an integer value, while a real in braces carries its number of
    // decimals. Trailing zeros are kept to that number, so 1 with six decimals is "1.000000", and
    // 1/36 = 0.0277... with two is rounded to "0.03".
    const std::vector<Case> cases = {
        {{}, ""},
        {{7}, "7"},
        {{1, 0, 32767}, "1,0,32767"},
        {{-5, 2147483647}, "-5,2147483647"},
        {{12, 1, 3, {Real(3) / Real(12), 6}}, "12,1,3,0.250000"},
        {{{Real(2) / Real(3), 6}}, "0.666667"},
        {{{Real(1), 6}, {Real(1) / Real(36), 2}}, "1.000000,0.03"},
        {{{Real(-7) / Real(2), 2}, 4}, "-3.50,4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pc::trial_row_text(std::span<const pc::TrialValue>(c.row.data(), c.row.size())), c.text) << c.text;
    }
}
