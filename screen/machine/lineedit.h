// Line input and integer reading, as the runtime did them: a line typed with
// echo and its editing keys, then integers taken from it one run at a time.
//
// Pure rules on the machine; waiting for keys is the services' business.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine.h"

namespace pc {

// Edits one typed line, echoing at the machine's cursor.
//   printable (32..255 but 127): appended and echoed, at most 126 per line
//   Backspace (8) or Ctrl-S (19): erases the last character (BS, blank, BS)
//   Esc (27) or Ctrl-A (1): erases the whole line the same way
//   Ctrl-D (4): re-types the next character of the previous line
//   Ctrl-F (6): re-types the rest of the previous line
//   Enter (13): ends the line, echoes CR LF
//   every other control key and every extended key: ignored
class LineEditor {
public:
    static constexpr std::size_t kMaxLength = 126;

    void begin() { line_.clear(); }
    // Returns true when the key ended the line.
    bool feed(Machine& m, Key k);
    const std::string& line() const { return line_; }

private:
    void append(Machine& m, char c);
    void erase_last(Machine& m);
    void retype_from_previous(Machine& m, std::size_t count);

    std::string line_;
    std::string previous_;
};

// Parses one run of non-blank characters as an integer: optional sign, then
// decimal digits with a value below 2^31 or "$" and hexadecimal digits that
// fit in 32 bits. Only the first 32 characters of the run count. Returns the
// value's low 32 bits, or nothing when the run is not an integer.
std::optional<std::int32_t> parse_integer_run(std::string_view run);

// The typed line that reads consume: the line's characters followed by its
// line end (a carriage return).
class InputBuffer {
public:
    // Skips characters of code 32 and below; true when a character is left.
    bool skip_blanks();
    // Takes the run of characters above 32 at the read position.
    std::string take_run();
    // Drops the rest of the line, its line end included.
    void drop_line() { pos_ = text_.size(); }
    void set_line(const std::string& line) { text_ = line + '\r'; pos_ = 0; }

private:
    std::string text_;
    std::size_t pos_ = 0;
};

}  // namespace pc
