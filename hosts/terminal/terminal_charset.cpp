/*
 * Writes characters out in the terminal's own encoding. The constructor picks between plain UTF-8
 * and an iconv converter, and append() sends each character down that path. Outside UTF-8, ASCII
 * goes straight through and the rest is converted once, then looked up.
 */
#include "terminal_charset.h"

#include <langinfo.h>

#include "terminal_screen.h"

namespace pc {

namespace {

bool names_utf8(const std::string& codeset) { return codeset == "UTF-8" || codeset == "utf8" || codeset == "UTF8"; }

}  // namespace

TerminalCharset::TerminalCharset(const std::string& codeset) : utf8_(names_utf8(codeset)) {
    // iconv_open() fails with the same -1 the member starts with, so one test covers both "not
    // needed" and "unknown codeset".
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
        // A '?' is kept too, so a character the codeset lacks is not tried again.
        if (added) at->second = converted(ch);
        out += at->second;
    }
}

// One character through iconv; '?' where the codeset has no such character
// or iconv knows no such codeset.
std::string TerminalCharset::converted(char32_t ch) {
    if (to_codeset_ == reinterpret_cast<iconv_t>(-1)) return "?";
    std::string in;
    append_utf8(ch, in);
    char buffer[16];
    char* from = in.data();
    std::size_t from_left = in.size();
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    iconv(to_codeset_, nullptr, nullptr, nullptr, nullptr);  // a fresh state for each character
    if (iconv(to_codeset_, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1) || from_left != 0) return "?";
    char* end = to;
    std::size_t end_left = to_left;
    // In a codeset with shift states this appends the bytes leading back to the initial one, so
    // the stored string can follow any other.
    if (iconv(to_codeset_, nullptr, nullptr, &end, &end_left) == static_cast<std::size_t>(-1)) return "?";
    return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

std::string locale_codeset() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset ? codeset : "";
}

}  // namespace pc
