// The page's address (the query after '?') read as the command line's
// options: any text is refused with a fault that names the piece, shown as
// valid UTF-8 without raw control characters, or taken with every value in
// its option's range.
//
// Input: the query, as a browser would send it (any bytes).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "address.h"
#include "fuzz/fuzz_check.h"
#include "utf8.h"

namespace {

// Whole UTF-8, without a byte below 0x20 or DEL (those are written as %XX).
bool shown_safely(const std::string& text) {
    for (const unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        const pc::utf8::Decoded d = pc::utf8::decode_one(rest);
        if (d.length == 0) return false;
        rest.remove_prefix(d.length);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string query(reinterpret_cast<const char*>(data), size);
    // "random" draws a seed from the operating system: the same input would
    // not give the same run.
    if (query.find("random") != std::string::npos) return 0;
    pc::Options options;
    pc::AddressError error;
    if (!pc::parse_address_options(query, options, error)) {
        FUZZ_REQUIRE(pc::address_fault_name(error.fault) != nullptr, "a fault without a name");
        FUZZ_REQUIRE(!error.option.empty() || error.fault == pc::AddressFault::Unknown, "a refusal naming no option");
        FUZZ_REQUIRE(shown_safely(error.option), "the option shown is not safe: %zu bytes", error.option.size());
        FUZZ_REQUIRE(shown_safely(error.value), "the value shown is not safe: %zu bytes", error.value.size());
        FUZZ_REQUIRE(error.offset <= error.value.size(), "offset %zu past a value of %zu bytes", error.offset,
                     error.value.size());
        return 0;
    }
    FUZZ_REQUIRE(options.speed >= 0.1 && options.speed <= 100, "speed %g taken", options.speed);
    FUZZ_REQUIRE(options.trial_time_ms <= 60000, "trial time %llu taken",
                 static_cast<unsigned long long>(options.trial_time_ms));
    if (options.clock) {
        const pc::TimeOfDay& t = *options.clock;
        FUZZ_REQUIRE(t.hour < 24 && t.minute < 60 && t.second < 60 && t.hundredths < 100, "clock %d:%d:%d.%d taken",
                     t.hour, t.minute, t.second, t.hundredths);
    }
    FUZZ_REQUIRE(!options.seed_drawn, "a seed drawn without 'random'");
    return 0;
}
