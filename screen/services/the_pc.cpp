#include "screen/platform.h"

#include <cstdio>

#include "screen/runtime.h"

namespace pc {
namespace {

// The address shown in a run-time error message. The programs have no code
// addresses of their own to report, so one fixed place stands for all.
constexpr const char* kErrorPlace = "0000:0000";

void write_raw(Machine& m, const char* text) {
    for (const char* c = text; *c; ++c) m.write_char(static_cast<std::uint8_t>(*c));
}

}  // namespace

Platform& platform() {
    static Platform the_platform;
    return the_platform;
}

void start_platform(Host& host) {
    Platform& p = platform();
    p.machine.reset();
    p.host = &host;
    p.editor = LineEditor{};
    p.input = InputBuffer{};
    RandSeed = 0;
}

void act_on_break() {
    Machine& m = platform().machine;
    if (!m.break_pending()) return;
    m.clear_break();
    write_raw(m, "^C\r\n");
    platform().host->present(m);
    throw ProgramEnd{255};
}

void runtime_error(int number) {
    Machine& m = platform().machine;
    char message[64];
    std::snprintf(message, sizeof message, "Runtime error %03d at %s.\r\n", number, kErrorPlace);
    write_raw(m, message);
    platform().host->present(m);
    throw ProgramEnd{number};
}

Key read_key() {
    Platform& p = platform();
    act_on_break();
    while (!p.machine.key_waiting()) {
        p.host->wait_for_key(p.machine, KeyWait::Read);
        act_on_break();
    }
    return p.machine.pop_key();
}

}  // namespace pc
