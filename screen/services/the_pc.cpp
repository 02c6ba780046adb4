#include "the_pc.h"

#include <cstdio>


namespace pc {
namespace {

// The address shown in a run-time error message. The programs have no code
// addresses of their own to report, so one fixed place stands for all.
constexpr const char* kErrorPlace = "0000:0000";

void write_raw(Machine& m, const char* text) {
    for (const char* c = text; *c; ++c) m.write_char(static_cast<std::uint8_t>(*c));
}

}  // namespace

void start_the_pc(Host& host) {
    ThePc& p = the_pc();
    p.machine.reset();
    p.host = &host;
    p.editor = LineEditor{};
    p.input = InputBuffer{};
}

void act_on_break() {
    Machine& m = the_pc().machine;
    if (!m.break_pending()) return;
    m.clear_break();
    write_raw(m, "^C\r\n");
    the_pc().show();
    throw ProgramEnd{255};
}

void runtime_error(int number) {
    Machine& m = the_pc().machine;
    char message[64];
    std::snprintf(message, sizeof message, "Runtime error %03d at %s.\r\n", number, kErrorPlace);
    write_raw(m, message);
    the_pc().show();
    throw ProgramEnd{number};
}

Key read_key() {
    ThePc& p = the_pc();
    act_on_break();
    while (!p.machine.key_waiting()) {
        p.host->wait_for_key(p.machine, p.keys, KeyWait::Read);
        act_on_break();
    }
    return p.machine.pop_key();
}

}  // namespace pc
