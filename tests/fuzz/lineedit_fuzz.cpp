// The line editor and the integer reader on any keys: the line typed is what
// a small model of the editing keys gives, and every run of the line, and
// of the raw bytes, reads as a small reference reader reads it.
//
// Input: a byte is a key code; 0xE0 followed by a byte is that extended key.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "lineedit.h"
#include "machine.h"

namespace {

// The editing keys as the runtime's documentation states them.
struct LineModel {
    std::string line, previous;

    void type(char c) {
        if (line.size() < 126) line += c;
    }
    void retype(std::size_t count) {
        for (std::size_t i = 0; i < count && line.size() < previous.size(); ++i) type(previous[line.size()]);
    }
    // True at Enter.
    bool feed(std::uint8_t code) {
        switch (code) {
            case 13: previous = line; return true;
            case 8: case 19: if (!line.empty()) line.pop_back(); return false;
            case 27: case 1: line.clear(); return false;
            case 4: retype(1); return false;
            case 6: retype(previous.size()); return false;
            default: if (code >= 32 && code != 127) type(static_cast<char>(code)); return false;
        }
    }
};

// An optional sign, then decimal digits below 2^31 or "$" and hexadecimal
// digits below 2^32; only the first 32 characters count; low 32 bits kept.
std::optional<std::int32_t> reference_integer(std::string_view run) {
    run = run.substr(0, 32);
    const bool negative = !run.empty() && run[0] == '-';
    if (!run.empty() && (run[0] == '-' || run[0] == '+')) run.remove_prefix(1);
    const bool hex = !run.empty() && run[0] == '$';
    if (hex) run.remove_prefix(1);
    if (run.empty()) return std::nullopt;
    const std::string_view digits = hex ? "0123456789abcdef" : "0123456789";
    std::string significant;
    for (char c : run) {
        const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
        if (digits.find(lower) == std::string_view::npos) return std::nullopt;
        if (!significant.empty() || lower != '0') significant += lower;
    }
    if (significant.size() > (hex ? 8u : 10u)) return std::nullopt;  // surely too large
    std::uint64_t value = 0;
    for (char c : significant) value = value * digits.size() + digits.find(c);
    if (value >= (hex ? (std::uint64_t{1} << 32) : (std::uint64_t{1} << 31))) return std::nullopt;
    const std::uint64_t bits = negative ? (std::uint64_t{1} << 32) - value : value;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

void check_runs(const std::string& line) {
    pc::InputBuffer buffer;
    buffer.set_line(line);
    std::string runs;
    while (buffer.skip_blanks()) {
        const std::string run = buffer.take_run();
        FUZZ_REQUIRE(!run.empty(), "an empty run");
        FUZZ_REQUIRE(pc::parse_integer_run(run) == reference_integer(run), "run '%s' reads otherwise", run.c_str());
        runs += run;
    }
    std::string printable;  // the line without its blanks: what the runs must add up to
    for (char c : line) {
        if (static_cast<std::uint8_t>(c) > 32) printable += c;
    }
    FUZZ_REQUIRE(runs == printable, "the runs of '%s' leave out or add characters", line.c_str());
}

void check_raw_runs(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        while (i < bytes.size() && static_cast<std::uint8_t>(bytes[i]) <= 32) ++i;
        std::size_t j = i;
        while (j < bytes.size() && static_cast<std::uint8_t>(bytes[j]) > 32) ++j;
        if (j > i) {
            const std::string_view run = bytes.substr(i, j - i);
            FUZZ_REQUIRE(pc::parse_integer_run(run) == reference_integer(run), "raw run of %zu bytes", run.size());
        }
        i = j;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    check_raw_runs(std::string_view(reinterpret_cast<const char*>(data), size));

    static pc::Machine m;  // its screens are large: made once, reset for each input
    m.reset();
    pc::LineEditor editor;
    LineModel model;
    editor.begin();
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0xE0 && i + 1 < size) {
            FUZZ_REQUIRE(!editor.feed(m, pc::Key::extended_key(data[++i])), "an extended key ended the line");
            continue;
        }
        const bool ended = editor.feed(m, pc::Key::character(data[i]));
        FUZZ_REQUIRE(ended == model.feed(data[i]), "key %u ends the line in one and not the other", data[i]);
        if (!ended) continue;
        FUZZ_REQUIRE(model.previous == editor.line(), "typed '%s', the model has '%s'", editor.line().c_str(),
                     model.previous.c_str());
        check_runs(editor.line());
        editor.begin();
        model.line.clear();
    }
    FUZZ_REQUIRE(model.line == editor.line(), "the unfinished line differs");
    return 0;
}
