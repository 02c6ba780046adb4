// The terminal's character set: what the characters of the PC's screen are
// written in. A terminal whose locale is UTF-8 gets UTF-8; any other gets
// its own encoding, a character it lacks written as its ASCII stand-in
// (ascii_stand_in).
#pragma once

#include <iconv.h>

#include <map>
#include <string>

namespace pc {

class TerminalCharset {
public:
    // `codeset` as nl_langinfo(CODESET) names it ("UTF-8", "ISO-8859-1",
    // "ANSI_X3.4-1968", ...).
    explicit TerminalCharset(const std::string& codeset);
    ~TerminalCharset();
    TerminalCharset(const TerminalCharset&) = delete;
    TerminalCharset& operator=(const TerminalCharset&) = delete;

    bool utf8() const { return utf8_; }
    void append(char32_t ch, std::string& out);

private:
    std::string converted(char32_t ch);

    bool utf8_;
    iconv_t to_codeset_ = reinterpret_cast<iconv_t>(-1);
    std::map<char32_t, std::string> known_;  // a screen uses few characters
};

// What stands for a character that the codeset lacks: the box-drawing
// lines `-` and `|`, their corners, tees and crosses `+`, the blocks and
// shades `#`, bullets `o`, a middle dot `.`; anything else `?`.
char ascii_stand_in(char32_t ch);

// The codeset of LC_CTYPE as the process set it from the environment.
std::string locale_codeset();

}  // namespace pc
