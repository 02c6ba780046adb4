// A host for in-process tests of the services: keys from a list, virtual
// time, and the end of the keys ending the run with 124 as headless does.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "host.h"
#include "run.h"
#include "the_pc.h"

namespace testing_support {

class FakeHost final : public pc::Host {
public:
    // Each character of `typed` is one key; '\n' is Enter.
    void type(const std::string& typed) {
        for (char c : typed) keys.push_back(pc::Key::character(c == '\n' ? 13 : static_cast<std::uint8_t>(c)));
    }
    pc::TimeOfDay time_of_day() override { return {}; }
    void present(const pc::Machine&, pc::KeyPort&) override { ++presents; }
    void delay(const pc::Machine&, pc::KeyPort& port, std::uint64_t ms) override {
        now += ms;
        if (break_at_next_wait) port.press_break();
        break_at_next_wait = false;
    }
    void wait_for_key(const pc::Machine&, pc::KeyPort& port, pc::KeyWait kind) override {
        ++(kind == pc::KeyWait::Poll ? polls : reads);
        if (break_at_next_wait) {
            port.press_break();
            break_at_next_wait = false;
            return;
        }
        if (keys.empty()) throw pc::ProgramEnd{124};
        port.push_key(keys.front());
        keys.pop_front();
    }
    int finish(const pc::Machine&, int exit_code) override { return exit_code; }

    std::deque<pc::Key> keys;
    std::uint64_t now = 0;
    bool break_at_next_wait = false;
    int presents = 0, polls = 0, reads = 0;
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
