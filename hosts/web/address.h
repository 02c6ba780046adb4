// The page's address as its command line: `?keys=`, `?clock=`, `?speed=` and
// `?seed=` mean what --keys, --clock, --speed and --seed mean, parsed by the
// same rules, so that a teacher's link and a command line start the same run. The names and
// their parsers are one table (address.cpp); a new option is one row there.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "options.h"

namespace pc {

enum class AddressFault {
    BadEncoding,  // a '%' not followed by two hexadecimal digits, or bytes that are not UTF-8
    Unknown,      // a name the page does not know
    Repeated,     // a name given twice
    Malformed,    // a value its option does not accept
};

struct AddressError {
    AddressFault fault = AddressFault::Malformed;
    // What the page shows: the name and the value decoded, UTF-8 always,
    // with control characters as their escapes (%00, %0A); for a BadEncoding
    // the whole piece as the address writes it, in `option`.
    std::string option;
    std::string value;
    std::size_t offset = 0;  // ?keys=: the character of the value where the script goes wrong
    // ?keys=: why, in English for the page to translate, with `detail`
    // (shown as `value` is) where its %s stands.
    const char* reason = "";
    std::string detail;
};

// Parses the query part of the address (after '?', form-encoded as browsers
// send it: '+' a blank, %XX a byte) into `options`; on failure returns false
// and says why in `error`.
bool parse_address_options(std::string_view query, Options& options, AddressError& error);

// The one-word name of a fault, as the page's texts know it.
const char* address_fault_name(AddressFault fault);

}  // namespace pc
