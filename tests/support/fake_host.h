// A host for in-process tests of the services: keys from a list, virtual
// time, and the end of the keys ending the run with 124 as headless does.
// It keeps a record of every call, so that tests can hold the services to the
// host contract: what the host was shown, and when.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "host.h"
#include "run.h"
#include "the_pc.h"

namespace testing_support {

// One call the host received, with the machine's version at that moment
// (the version counts every change of what is shown).
struct HostCall {
    enum Kind { Present, Delay, Poll, Read, TrialFinished, Finish } kind;
    std::uint64_t version;
};

class FakeHost final : public pc::Host {
public:
    // Each character of `typed` is one key; '\n' is Enter.
    void type(const std::string& typed) {
        for (char c : typed) keys.push_back(pc::Key::character(c == '\n' ? 13 : static_cast<std::uint8_t>(c)));
    }
    pc::TimeOfDay time_of_day() override { return clock; }
    void present(const pc::Machine& m, pc::KeyPort&) override { record(HostCall::Present, m); }
    void delay(const pc::Machine& m, pc::KeyPort& port, std::uint64_t ms) override {
        record(HostCall::Delay, m);
        now += ms;
        if (break_at_next_wait) port.press_break();
        break_at_next_wait = false;
    }
    void wait_for_key(const pc::Machine& m, pc::KeyPort& port, pc::KeyWait kind) override {
        record(kind == pc::KeyWait::Poll ? HostCall::Poll : HostCall::Read, m);
        if (break_at_next_wait) {
            port.press_break();
            break_at_next_wait = false;
            return;
        }
        if (keys.empty()) throw pc::ProgramEnd{124};
        port.push_key(keys.front());
        keys.pop_front();
    }
    void trial_finished(const pc::Machine& m, pc::KeyPort&, std::span<const pc::TrialValue> row) override {
        record(HostCall::TrialFinished, m);
        trials.emplace_back(row.begin(), row.end());
    }
    int finish(const pc::Machine& m, int exit_code) override {
        record(HostCall::Finish, m);
        return exit_code;
    }

    std::deque<pc::Key> keys;
    std::uint64_t now = 0;
    pc::TimeOfDay clock;  // the time of day that Randomize reads
    bool break_at_next_wait = false;
    std::vector<HostCall> calls;
    std::vector<std::vector<pc::TrialValue>> trials;

private:
    void record(HostCall::Kind kind, const pc::Machine& m) { calls.push_back({kind, m.version()}); }
};

// Runs `body` on a fresh platform with `host`; returns the exit code it ended
// with (0 when it returned normally).
template <typename Body>
int run_on(FakeHost& host, Body body) {
    return pc::run_on_host(host, body);
}

// The characters of row `row` (from 1) of the machine's grid, columns 1..80.
inline std::string grid_row(int row) {
    std::string s;
    for (int column = 1; column <= pc::Machine::kColumns; ++column)
        s += static_cast<char>(pc::the_pc().machine.grid_char(column, row));
    return s;
}

}  // namespace testing_support
