#include "screen/runtime.h"

#include "screen/numout.h"
#include "screen/platform.h"
#include "screen/random.h"

using pc::platform;

std::uint32_t RandSeed = 0;

namespace {

void write_text(std::string_view text) {
    pc::act_on_break();
    pc::Machine& m = platform().machine;
    for (char c : text) m.write_char(static_cast<std::uint8_t>(c));
    platform().host->present(m);
}

// Reads one typed line into the input buffer, with echo and editing.
void read_line() {
    pc::Platform& p = platform();
    p.editor.begin();
    while (!p.editor.feed(p.machine, pc::read_key())) p.host->present(p.machine);
    p.host->present(p.machine);
    p.input.set_line(p.editor.line());
}

std::int16_t read_integer() {
    pc::Platform& p = platform();
    while (!p.input.skip_blanks()) read_line();
    const std::optional<std::int32_t> value = pc::parse_integer_run(p.input.take_run());
    if (!value) pc::runtime_error(106);
    return static_cast<std::int16_t>(*value);
}

}  // namespace

void Write(std::string_view text) { write_text(text); }
void Write(char c) { write_text(std::string_view(&c, 1)); }
void Write(std::int32_t n) { write_text(pc::format_integer(n)); }
void Write(Real x, int width, int decimals) { write_text(pc::format_real(x, width, decimals)); }
void WriteLn() { write_text("\r\n"); }
void WriteLn(std::string_view text) {
    Write(text);
    WriteLn();
}

void Read(std::int16_t& value) { value = read_integer(); }

void ReadLn(std::int16_t& value) {
    value = read_integer();
    platform().input.drop_line();
}

Real Random() { return pc::next_random(RandSeed); }

void Randomize() {
    const pc::TimeOfDay t = platform().host->time_of_day();
    RandSeed = pc::seed_from_time(t.hour, t.minute, t.second, t.hundredths);
}

void Halt(int code) { throw pc::ProgramEnd{code}; }
