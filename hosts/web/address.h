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
    BadEncoding,  // a '%' not followed by two hexadecimal digits
    Unknown,      // a name the page does not know
    Repeated,     // a name given twice
    Malformed,    // a value its option does not accept
};

struct AddressError {
    AddressFault fault = AddressFault::Malformed;
    std::string option;  // the name, decoded
    std::string value;   // the value, decoded
    std::size_t offset = 0;  // ?keys=: the byte in the value where the script goes wrong
};

// Parses the query part of the address (after '?', form-encoded as browsers
// send it: '+' a blank, %XX a byte) into `options`; on failure returns false
// and says why in `error`.
bool parse_address_options(std::string_view query, Options& options, AddressError& error);

// The one-word name of a fault, as the page's texts know it.
const char* address_fault_name(AddressFault fault);

}  // namespace pc
