/*
 * Carries out the programs' output, integer input, random numbers and exit on the one emulated PC.
 * Output turns values into characters in a local buffer, acts on a Break, writes to the machine
 * and then shows it. Input is taken by whole edited lines, which later reads use up run by run.
 * The PC must have been started with a host before these calls.
 */
#include "runtime.h"

#include <algorithm>

#include "numout.h"
#include "the_pc.h"
#include "random.h"

using pc::the_pc;

std::uint32_t RandSeed = 0;

namespace {

void write_text(std::string_view text) {
    pc::act_on_break();
    pc::ThePc& p = the_pc();
    p.machine.write_text(text);
    p.show();
}

// `text` right-aligned in a field of `width`: blanks first.
void write_in_field(std::string_view text, int width) {
    pc::act_on_break();
    pc::ThePc& p = the_pc();
    constexpr std::string_view kBlanks = "                                ";
    // Blanks go out in pieces of at most 32: width 40 with 5 characters leaves 35, written as 32
    // and then 3. Text as wide as the field or wider gets none and is written uncut.
    for (int left = width - static_cast<int>(text.size()); left > 0; left -= static_cast<int>(kBlanks.size())) {
        p.machine.write_text(kBlanks.substr(0, static_cast<std::size_t>(std::min<int>(left, kBlanks.size()))));
    }
    p.machine.write_text(text);
    p.show();
}

// Reads one typed line into the input buffer, with echo and editing.
void read_line() {
    pc::ThePc& p = the_pc();
    p.editor.begin();
    while (!p.editor.feed(p.machine, pc::read_key())) p.show();
    p.show();
    p.input.set_line(p.editor.line());
}

std::int16_t read_integer() {
    pc::ThePc& p = the_pc();
    while (!p.input.skip_blanks()) read_line();
    const std::optional<std::int32_t> value = pc::parse_integer_run(p.input.take_run());
    if (!value) pc::runtime_error(106);
    return static_cast<std::int16_t>(*value);
}

}  // namespace

void Write(std::string_view text) { write_text(text); }
void Write(char c) { write_text(std::string_view(&c, 1)); }
void Write(std::int32_t n) {
    char text[pc::kLongestInteger];
    write_text(std::string_view(text, static_cast<std::size_t>(pc::write_integer(text, n) - text)));
}
void Write(Real x, int width, int decimals) {
    char text[pc::kLongestReal];
    write_in_field(std::string_view(text, static_cast<std::size_t>(pc::write_real(text, x, decimals) - text)), width);
}
void WriteLn() { write_text("\r\n"); }
void WriteLn(std::string_view text) {
    Write(text);
    WriteLn();
}

void Read(std::int16_t& value) { value = read_integer(); }

void ReadLn(std::int16_t& value) {
    value = read_integer();
    the_pc().input.drop_line();
}

Real Random() { return pc::next_random(RandSeed); }

void Randomize() {
    const pc::TimeOfDay t = the_pc().host->time_of_day();
    RandSeed = pc::seed_from_time(t.hour, t.minute, t.second, t.hundredths);
}

std::int32_t Trunc(Real x) { return pc::real_to_int_trunc(x); }
std::int32_t Round(Real x) { return pc::real_to_int_round(x); }

void ReportTrial(std::initializer_list<pc::TrialValue> row) {
    // The span borrows the caller's list, so a host must copy any values it keeps beyond this
    // call.
    pc::ThePc& p = the_pc();
    p.host->trial_finished(p.machine, p.keys, std::span<const pc::TrialValue>(row.begin(), row.size()));
}

void Halt(int code) { throw pc::ProgramEnd{code}; }
