/*
 * Turns Unicode characters into bytes of the terminal's codeset, appended to the caller's string.
 * UTF-8 terminals take the direct path; for others ASCII passes through unchanged and the rest
 * goes through iconv once per character, the result kept for later calls. Where conversion fails,
 * a single ASCII sign of similar shape takes its place, so a character always yields some output.
 */
#include "terminal_charset.h"

#include <langinfo.h>

#include "terminal_screen.h"

namespace pc {

namespace {

bool names_utf8(const std::string& codeset) { return codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8"; }

// The lines of the box-drawing set that run across, and down.
bool box_across(char32_t ch) {
    switch (ch) {
        case U'\u2500': case U'\u2501': case U'\u2504': case U'\u2505': case U'\u2508': case U'\u2509':
        case U'\u254C': case U'\u254D': case U'\u2550': case U'\u2574': case U'\u2576': case U'\u2578':
        case U'\u257A': case U'\u257C': case U'\u257E': return true;
        default: return false;
    }
}
bool box_down(char32_t ch) {
    switch (ch) {
        case U'\u2502': case U'\u2503': case U'\u2506': case U'\u2507': case U'\u250A': case U'\u250B':
        case U'\u254E': case U'\u254F': case U'\u2551': case U'\u2575': case U'\u2577': case U'\u2579':
        case U'\u257B': case U'\u257D': case U'\u257F': return true;
        default: return false;
    }
}

}  // namespace

TerminalCharset::TerminalCharset(const std::string& codeset) : utf8_(names_utf8(codeset)) {
    // A failed iconv_open returns the same -1 that marks an unopened descriptor, so converted()
    // and the destructor need only that one test.
    if (!utf8_) to_codeset_ = iconv_open(codeset.c_str(), "UTF-8");
}

TerminalCharset::~TerminalCharset() {
    if (to_codeset_ != reinterpret_cast<iconv_t>(-1)) iconv_close(to_codeset_);
}

void TerminalCharset::append(char32_t ch, std::string& out) {
    if (utf8_) {
        append_utf8(ch, out);
    } else if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else {
        const auto [at, added] = known_.try_emplace(ch);
        if (added) at->second = converted(ch);
        out += at->second;
    }
}

char ascii_stand_in(char32_t ch) {
    if (box_across(ch)) return '-';
    if (box_down(ch)) return '|';
    // The straight lines must be tested first, since they lie in this range too: U+2500 has
    // already returned '-', while the corner U+250C gets here.
    if (ch >= U'\u2500' && ch <= U'\u257F') return '+';  // corners, tees and crosses
    if (ch >= U'\u2580' && ch <= U'\u259F') return '#';  // blocks and shades
    if (ch == U'\u25A0' || ch == U'\u25AA') return '#';
    if (ch == U'\u2022' || ch == U'\u25CF' || ch == U'\u25CB' || ch == U'\u25D8' || ch == U'\u25D9') return 'o';
    if (ch == U'\u00B7' || ch == U'\u2219') return '.';
    return '?';
}

// One character through iconv; where the codeset has no such character or
// iconv knows no such codeset, its ASCII stand-in.
std::string TerminalCharset::converted(char32_t ch) {
    const std::string stand_in(1, ascii_stand_in(ch));
    if (to_codeset_ == reinterpret_cast<iconv_t>(-1)) return stand_in;
    std::string in;
    append_utf8(ch, in);
    char buffer[16];
    char* from = in.data();
    std::size_t from_left = in.size();
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    iconv(to_codeset_, nullptr, nullptr, nullptr, nullptr);  // a fresh state for each character
    if (iconv(to_codeset_, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1) || from_left != 0) {
        return stand_in;
    }
    char* end = to;
    std::size_t end_left = to_left;
    // With no input, iconv writes whatever returns a stateful encoding to its initial state. Those
    // bytes belong to the kept string, so that strings can follow one another in any order.
    if (iconv(to_codeset_, nullptr, nullptr, &end, &end_left) == static_cast<std::size_t>(-1)) return stand_in;
    return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

std::string locale_codeset() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset ? codeset : "";
}

}  // namespace pc
