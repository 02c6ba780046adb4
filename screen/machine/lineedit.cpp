/*
 * Edits a typed line with echo on the machine's screen, and splits and reads entered text.
 * LineEditor::feed takes one key at a time and returns true on Enter, leaving the finished line in
 * line_ and a copy in previous_ for recall. For input text, skip_blanks must come before take_run,
 * whose result parse_integer_run can turn into a number.
 */
#include "lineedit.h"

namespace pc {
namespace {

constexpr std::uint8_t kCtrlA = 1, kCtrlD = 4, kCtrlF = 6, kBackspace = 8, kEnter = 13, kCtrlS = 19,
                       kEsc = 27, kDelete = 127;

bool is_printable(std::uint8_t c) { return c >= 32 && c != kDelete; }

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool LineEditor::feed(Machine& m, Key k) {
    if (k.extended) return false;
    switch (k.code) {
        case kEnter:
            m.write_char('\r');
            m.write_char('\n');
            previous_ = line_;
            return true;
        case kBackspace:
        case kCtrlS:
            erase_last(m);
            return false;
        case kEsc:
        case kCtrlA:
            while (!line_.empty()) erase_last(m);
            return false;
        case kCtrlD:
            retype_from_previous(m, 1);
            return false;
        case kCtrlF:
            retype_from_previous(m, previous_.size());
            return false;
        default:
            if (is_printable(k.code)) append(m, static_cast<char>(k.code));
            return false;
    }
}

void LineEditor::append(Machine& m, char c) {
    // A character over the limit is neither stored nor echoed, so line and screen stay in step.
    if (line_.size() >= kMaxLength) return;
    line_ += c;
    m.write_char(static_cast<std::uint8_t>(c));
}

void LineEditor::erase_last(Machine& m) {
    if (line_.empty()) return;
    line_.pop_back();
    // Step back, blank the character, step back again.
    m.write_char('\b');
    m.write_char(' ');
    m.write_char('\b');
}

// The previous line stands under the one being typed: Ctrl-D and Ctrl-F copy
// from it at the current length, as far as it reaches.
void LineEditor::retype_from_previous(Machine& m, std::size_t count) {
    // With "PRINT" above and "PR" typed, Ctrl-D adds the "I".
    for (std::size_t i = 0; i < count && line_.size() < previous_.size(); ++i) {
        if (line_.size() >= kMaxLength) return;
        append(m, previous_[line_.size()]);
    }
}

std::optional<std::int32_t> parse_integer_run(std::string_view run) {
    if (run.size() > 32) run = run.substr(0, 32);
    bool negative = false;
    if (!run.empty() && (run[0] == '+' || run[0] == '-')) {
        negative = run[0] == '-';
        run.remove_prefix(1);
    }
    const bool hex = !run.empty() && run[0] == '$';
    if (hex) run.remove_prefix(1);
    if (run.empty()) return std::nullopt;

    const std::uint64_t base = hex ? 16 : 10;
    // Hexadecimal may fill all 32 bits, so $FFFFFFFF gives -1; decimal stops at 2147483647.
    const std::uint64_t limit = hex ? (std::uint64_t{1} << 32) : (std::uint64_t{1} << 31);
    std::uint64_t value = 0;
    for (char c : run) {
        const int d = digit_value(c);
        if (d < 0 || static_cast<std::uint64_t>(d) >= base) return std::nullopt;
        value = value * base + static_cast<std::uint64_t>(d);
        // Testing after each digit keeps value far from overflowing 64 bits.
        if (value >= limit) return std::nullopt;
    }
    // Unsigned subtraction wraps: 5 becomes 0xFFFFFFFB, which reads as -5.
    const std::uint32_t bits = static_cast<std::uint32_t>(negative ? (0 - value) : value);
    return static_cast<std::int32_t>(bits);
}

bool InputBuffer::skip_blanks() {
    while (pos_ < text_.size() && static_cast<std::uint8_t>(text_[pos_]) <= 32) ++pos_;
    return pos_ < text_.size();
}

// Returns an empty string when the position is at a blank or the end.
std::string InputBuffer::take_run() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && static_cast<std::uint8_t>(text_[pos_]) > 32) ++pos_;
    return text_.substr(start, pos_ - start);
}

}  // namespace pc
