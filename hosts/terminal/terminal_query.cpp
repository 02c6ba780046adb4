#include "terminal_query.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace pc {
namespace {

constexpr char kEsc = '\x1b';
// The image id of the kitty query: any number; the answer repeats it.
constexpr std::string_view kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// XTSMGRAPHICS, sixel geometry: its current value, then its maximum. xterm
// gives as the current value the largest graphic capped at its window's size
// at the time, which would keep the picture at its first size after the
// window grows; the window's own size the host takes from its cells.
constexpr std::string_view kSixelGeometryQuery = "\x1b[?2;1;0S";
constexpr std::string_view kSixelLargestGeometryQuery = "\x1b[?2;4;0S";
constexpr std::string_view kCellSizeQuery = "\x1b[16t";
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";

// No answer gives a number above this; a larger one is said wrongly.
constexpr int kLargestNumber = 65535;

// The numbers of an answer, or none where it holds anything else (a sign,
// a sub-parameter) or a number past kLargestNumber: such an answer is no
// answer, where "-9" read as 9 would be taken for a size.
std::optional<std::vector<int>> numbers_of(std::string_view params) {
    std::vector<int> numbers{0};
    for (const char c : params) {
        if (c == ';') {
            numbers.push_back(0);
        } else if (c >= '0' && c <= '9') {
            numbers.back() = numbers.back() * 10 + (c - '0');
            if (numbers.back() > kLargestNumber) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return numbers;
}

// A control sequence answer: ESC [ params final, params of 0x20..0x3F.
// Returns its length, or 0 if `at` holds no whole one.
std::size_t csi_length(std::string_view bytes, std::size_t at) {
    if (bytes.compare(at, 2, "\x1b[") != 0) return 0;
    for (std::size_t i = at + 2; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x40 && c <= 0x7E) return i - at + 1;
        if (c < 0x20 || c > 0x3F) return 0;
    }
    return 0;
}

// An APC answer: ESC _ ... ESC backslash. Returns its length, or 0.
std::size_t apc_length(std::string_view bytes, std::size_t at) {
    if (bytes.compare(at, 2, "\x1b_") != 0) return 0;
    const std::size_t end = bytes.find("\x1b\\", at + 2);
    return end == std::string_view::npos ? 0 : end + 2 - at;
}

void take_csi(std::string_view seq, TerminalReplies& r) {
    const char final_byte = seq.back();
    const bool private_marker = seq.size() > 2 && seq[2] == '?';
    const std::optional<std::vector<int>> numbers =
        numbers_of(seq.substr(private_marker ? 3 : 2, seq.size() - (private_marker ? 4 : 3)));
    if (final_byte == 'c' && private_marker) r.answered = true;  // DA1 ends the answers, whatever it holds
    if (!numbers) return;
    const std::vector<int>& n = *numbers;
    if (final_byte == 'c' && private_marker) {
        for (std::size_t i = 1; i < n.size(); ++i) r.sixel = r.sixel || n[i] == 4;
    } else if (final_byte == 'S' && private_marker && n.size() >= 4 && n[0] == 2 && n[1] == 0) {
        // The current value and the maximum answer alike: the larger holds.
        r.sixel_max_width = std::max(r.sixel_max_width, n[2]);
        r.sixel_max_height = std::max(r.sixel_max_height, n[3]);
    } else if (final_byte == 't' && !private_marker && n.size() >= 3 && n[0] == 6 && n[1] > 0 && n[2] > 0) {
        // A cell size with one side 0 says nothing of the cell.
        r.cell_height = n[1];
        r.cell_width = n[2];
    }
}

}  // namespace

std::string terminal_queries(bool kitty_query) {
    std::string q;
    if (kitty_query) q += kKittyQuery;
    q += kSixelGeometryQuery;
    q += kSixelLargestGeometryQuery;
    q += kCellSizeQuery;
    q += kDeviceAttributesQuery;
    return q;
}

std::string device_attributes_query() { return std::string(kDeviceAttributesQuery); }

bool terminal_answers(const char* term) {
    const std::string_view t = term ? term : "";
    return !t.empty() && t != "dumb" && t != "linux";
}

bool multiplexer_in_between(const char* term, const char* tmux, const char* sty) {
    const auto set = [](const char* v) { return v != nullptr && *v != '\0'; };
    const std::string_view t = term ? term : "";
    return set(tmux) || set(sty) || t.substr(0, 6) == "screen" || t.substr(0, 4) == "tmux";
}

bool replies_complete(std::string_view bytes) { return parse_terminal_replies(bytes).answered; }

TerminalReplies parse_terminal_replies(std::string_view bytes) {
    TerminalReplies r;
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (bytes[at] == kEsc) {
            if (const std::size_t n = csi_length(bytes, at)) {
                const std::string_view seq = bytes.substr(at, n);
                const char f = seq.back();
                if (f == 'c' || f == 'S' || f == 't') {
                    take_csi(seq, r);
                    at += n;
                    continue;
                }
            } else if (const std::size_t m = apc_length(bytes, at)) {
                const std::string_view body = bytes.substr(at + 2, m - 4);
                if (body.substr(0, 1) == "G") {
                    const std::size_t semicolon = body.find(';');
                    r.kitty = r.kitty || (semicolon != std::string_view::npos && body.substr(semicolon + 1) == "OK");
                    at += m;
                    continue;
                }
            }
        }
        r.typed.push_back(bytes[at]);
        ++at;
    }
    return r;
}

}  // namespace pc
