#include "address.h"

#include <cstdio>

#include "option_values.h"
#include "utf8.h"

namespace pc {
namespace {

// Where in a value and why it is refused, as far as its parser says: the
// byte where it goes wrong, and the reason in English with its detail.
struct ValueFault {
    std::size_t offset = 0;
    const char* reason = "";
    std::string detail;
};

// Each parser takes a decoded value; on failure it may say more in `fault`.
using ValueParser = bool (*)(const std::string& value, Options& options, ValueFault& fault);

bool parse_keys(const std::string& value, Options& options, ValueFault& fault) {
    KeyScriptError error;
    if (parse_key_script(value, options.keys, error)) return true;
    fault = {error.offset, error.reason, error.detail};
    return false;
}

bool parse_clock(const std::string& value, Options& options, ValueFault&) {
    TimeOfDay t;
    if (!parse_time_of_day(value, t)) return false;
    options.clock = t;
    return true;
}

// The digits that --speed takes, in its range.
bool parse_speed(const std::string& value, Options& options, ValueFault&) {
    return parse_decimal_in_range(value, "0.1", "100", options.speed);
}

// ?trial=MS, as --trial-time: a whole number from 0 to 60000.
bool parse_trial(const std::string& value, Options& options, ValueFault&) {
    return parse_decimal_integer(value, 60000, options.trial_time_ms);
}

// ?seed=N or ?seed=random, as --seed.
bool parse_seed_option(const std::string& value, Options& options, ValueFault&) {
    std::uint32_t seed = 0;
    bool drawn = false;
    if (!parse_seed(value, seed, drawn)) return false;
    options.seed = seed;
    options.seed_drawn = drawn;
    return true;
}

struct AddressOption {
    const char* name;
    ValueParser parse;
};

constexpr AddressOption kAddressOptions[] = {
    {"keys", parse_keys},
    {"clock", parse_clock},
    {"speed", parse_speed},
    {"trial", parse_trial},
    {"seed", parse_seed_option},
};
constexpr std::size_t kOptionCount = sizeof(kAddressOptions) / sizeof(kAddressOptions[0]);

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding, as the browser's own URLSearchParams does it.
bool decode(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: "%4" at the end fails. "%2B" gives 2 * 16 + 11
            // = 43, a '+' that stays a plus, since only a raw '+' becomes a blank.
            const int high = i + 2 < text.size() ? hex_digit(text[i + 1]) : -1;
            const int low = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
            if (high < 0 || low < 0) return false;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

// Whether `text` is UTF-8 through to its end: the page is handed only such
// text, so that nothing it shows comes from bytes nobody wrote.
bool whole_utf8(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = utf8::decode_one(text).length;
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}

// A name or a value as the page shows it, always UTF-8: a control character
// (nothing to see, or a line end that would break the message's line) and a
// byte that begins no character as the escape that writes it (%00, %0A,
// %FF); every character else as it is.
std::string shown(std::string_view text) {
    std::string out;
    while (!text.empty()) {
        const utf8::Decoded decoded = utf8::decode_one(text);
        const auto byte = static_cast<unsigned char>(text.front());
        if (decoded.length == 0 || byte < 0x20 || byte == 0x7F) {
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", byte);
            out += escape;
            text.remove_prefix(1);
        } else {
            out += text.substr(0, decoded.length);
            text.remove_prefix(decoded.length);
        }
    }
    return out;
}

// The result is false so that callers can return the call itself; the offset is left to them.
bool refuse(AddressError& error, AddressFault fault, std::string option, std::string value) {
    error.fault = fault;
    error.option = std::move(option);
    error.value = std::move(value);
    return false;
}

// One "name=value" piece of the query.
bool parse_piece(std::string_view piece, Options& options, bool (&seen)[kOptionCount], AddressError& error) {
    const std::size_t equals = piece.find('=');
    std::string name, value;
    const bool decoded = decode(piece.substr(0, equals), name) &&
                         (equals == std::string_view::npos || decode(piece.substr(equals + 1), value)) &&
                         whole_utf8(name) && whole_utf8(value);
    // Shown as the address has it: its escapes are all there is to see.
    if (!decoded) return refuse(error, AddressFault::BadEncoding, shown(piece), "");
    for (std::size_t i = 0; i < kOptionCount; ++i) {
        if (name != kAddressOptions[i].name) continue;
        if (seen[i]) return refuse(error, AddressFault::Repeated, name, shown(value));
        seen[i] = true;
        ValueFault fault;
        if (!kAddressOptions[i].parse(value, options, fault)) {
            // The character where it goes wrong in the value as shown.
            const std::string before = shown(std::string_view(value).substr(0, fault.offset));
            error.offset = utf8::characters_before(before, before.size());
            error.reason = fault.reason;
            error.detail = shown(fault.detail);
            return refuse(error, AddressFault::Malformed, name, shown(value));
        }
        return true;
    }
    return refuse(error, AddressFault::Unknown, shown(name), shown(value));
}

}  // namespace

bool parse_address_options(std::string_view query, Options& options, AddressError& error) {
    bool seen[kOptionCount] = {};
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        // "a&&b" and a trailing '&' leave empty pieces, which say nothing.
        if (!piece.empty() && !parse_piece(piece, options, seen, error)) return false;
        // Needed before the next step: npos + 1 wraps to 0, which would remove nothing and repeat
        // the last piece.
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return true;
}

const char* address_fault_name(AddressFault fault) {
    switch (fault) {
        case AddressFault::BadEncoding: return "encoding";
        case AddressFault::Unknown: return "unknown";
        case AddressFault::Repeated: return "repeated";
        case AddressFault::Malformed: return "malformed";
    }
    return "malformed";
}

}  // namespace pc
