// The page's address as its command line: what each option sets, and how a
// malformed address is refused (which fault, which option, where in ?keys=).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "address.h"

namespace {

using pc::AddressError;
using pc::AddressFault;
using pc::Options;

// Parses a query that is expected to be accepted. A refusal is recorded with its fault and option,
// but the test goes on with whatever the options then hold. Each call starts from fresh Options,
// so a field that the query leaves out shows its default.
Options parsed(const std::string& query) {
    Options options;
    AddressError error;
    EXPECT_TRUE(pc::parse_address_options(query, options, error))
        << query << ": " << pc::address_fault_name(error.fault) << " " << error.option;
    return options;
}

TEST(WebAddress, WhatEachOptionSets) {
    EXPECT_TRUE(parsed("").keys.empty());
    EXPECT_DOUBLE_EQ(parsed("").speed, 1.0);
    EXPECT_FALSE(parsed("").clock.has_value());

    // Form encoding: %0A is a line end (Enter), '+' a blank, %7B %7D braces.
    const Options typed = parsed("keys=12%0A+%7Bbs%7D");
    ASSERT_EQ(typed.keys.size(), 5u);
    EXPECT_EQ(typed.keys[0].key, pc::Key::character('1'));
    EXPECT_EQ(typed.keys[2].key, pc::Key::character(13));
    EXPECT_EQ(typed.keys[3].key, pc::Key::character(' '));
    EXPECT_EQ(typed.keys[4].key, pc::Key::character(8));

    const Options clocked = parsed("clock=23:59:59.99&speed=2.5");
    ASSERT_TRUE(clocked.clock.has_value());
    EXPECT_EQ(clocked.clock->hour, 23);
    EXPECT_EQ(clocked.clock->minute, 59);
    EXPECT_EQ(clocked.clock->second, 59);
    EXPECT_EQ(clocked.clock->hundredths, 99);
    EXPECT_DOUBLE_EQ(clocked.speed, 2.5);

    // A seed at the ends of its range, and one drawn.
    EXPECT_FALSE(parsed("").seed.has_value());
    EXPECT_EQ(parsed("seed=0").seed, std::optional<std::uint32_t>(0));
    EXPECT_EQ(parsed("seed=4294967295").seed, std::optional<std::uint32_t>(4294967295u));
    EXPECT_FALSE(parsed("seed=7").seed_drawn);
    EXPECT_TRUE(parsed("seed=random").seed_drawn);
    EXPECT_TRUE(parsed("seed=random").seed.has_value());

    // The ends of the speed's range, and empty pieces that say nothing.
    EXPECT_DOUBLE_EQ(parsed("speed=0.1").speed, 0.1);
    EXPECT_DOUBLE_EQ(parsed("&&speed=100&").speed, 100.0);
    EXPECT_EQ(parsed("").trial_time_ms, 0u);
    EXPECT_EQ(parsed("trial=40").trial_time_ms, 40u);
    EXPECT_EQ(parsed("trial=60000").trial_time_ms, 60000u);
}

TEST(WebAddress, RefusedWithTheFaultAndTheOption) {
    struct Case {
        std::string query;
        AddressFault fault;
        std::string option;
    };
    const std::vector<Case> cases = {
        {"speed=0.09", AddressFault::Malformed, "speed"},
        {"speed=100.5", AddressFault::Malformed, "speed"},
        {"speed=", AddressFault::Malformed, "speed"},
        {"trial=60001", AddressFault::Malformed, "trial"},
        {"trial=-1", AddressFault::Malformed, "trial"},
        {"trial=4.5", AddressFault::Malformed, "trial"},
        {"speed", AddressFault::Malformed, "speed"},
        {"speed=1e1", AddressFault::Malformed, "speed"},
        {"speed=inf", AddressFault::Malformed, "speed"},
        {"speed=0x10", AddressFault::Malformed, "speed"},
        {"speed=1.2.3", AddressFault::Malformed, "speed"},
        {"speed=10.", AddressFault::Malformed, "speed"},
        {"speed=+2", AddressFault::Malformed, "speed"},
        {"speed=-1", AddressFault::Malformed, "speed"},
        {"clock=24:00:00.00", AddressFault::Malformed, "clock"},
        {"clock=12:00:00", AddressFault::Malformed, "clock"},
        {"clock=12:60:00.00", AddressFault::Malformed, "clock"},
        {"clock=12.00.00.00", AddressFault::Malformed, "clock"},
        {"keys=%7Bnope%7D", AddressFault::Malformed, "keys"},
        {"keys=1&keys=2", AddressFault::Repeated, "keys"},
        {"Speed=2", AddressFault::Unknown, "Speed"},
        {"fps=60", AddressFault::Unknown, "fps"},
        {"seed=4294967296", AddressFault::Malformed, "seed"},
        {"seed=-1", AddressFault::Malformed, "seed"},
        {"seed=Random", AddressFault::Malformed, "seed"},
        {"seed=", AddressFault::Malformed, "seed"},
        {"seed=1&seed=2", AddressFault::Repeated, "seed"},
        {"keys=%zz", AddressFault::BadEncoding, "keys=%zz"},
        {"keys=%4", AddressFault::BadEncoding, "keys=%4"},
        {"speed=2&clock=bad", AddressFault::Malformed, "clock"},
    };
    for (const Case& c : cases) {
        Options options;
        AddressError error;
        EXPECT_FALSE(pc::parse_address_options(c.query, options, error)) << c.query;
        EXPECT_EQ(error.fault, c.fault) << c.query;
        EXPECT_EQ(error.option, c.option) << c.query;
    }
}

// A key script is refused with where it goes wrong and why, the reason in
// English for the page to translate and its detail shown as the value is.
TEST(WebAddress, MalformedKeysSayWhereAndWhy) {
    struct Case {
        std::string query, value;
        std::size_t offset;
        std::string reason, detail;
    };
    const std::vector<Case> cases = {
        {"keys=12%7Bwait%7D", "12{wait}", 2, "unknown key name {%s}", "wait"},
        {"keys=%7Bwait+99999999999%7D", "{wait 99999999999}", 0, "{wait N} needs N from 0 to 86400000", ""},
        {"keys=ab%7B", "ab{", 2, "a '{' with no closing '}'", ""},
        {"keys=%5Cq", "\\q", 0, "unknown escape \\%s", "q"},
        {"keys=%E2%82%AC", "\xE2\x82\xAC", 0, "a character the keyboard cannot type (%s)", "'\xE2\x82\xAC' U+20AC"},
        // A control character in a key's name is shown as its escape there too.
        {"keys=%7Bx%01%7D", "{x%01}", 0, "unknown key name {%s}", "x%01"},
    };
    for (const Case& c : cases) {
        Options options;
        AddressError error;
        ASSERT_FALSE(pc::parse_address_options(c.query, options, error)) << c.query;
        EXPECT_EQ(error.value, c.value) << c.query;
        EXPECT_EQ(error.offset, c.offset) << c.query;
        EXPECT_STREQ(error.reason, c.reason.c_str()) << c.query;
        EXPECT_EQ(error.detail, c.detail) << c.query;
    }
}

// What the page shows of a refused piece is what the address wrote: an
// escape that makes no UTF-8 is refused whole and shown undecoded, a
// control character as its escape, and nothing is read past the end.
TEST(WebAddress, RefusalsShowTheAddressAsWritten) {
    struct Case {
        std::string query;
        AddressFault fault;
        std::string option, value;
        std::size_t offset;
    };
    const std::vector<Case> cases = {
        // Cut short at the end of the value and at the end of the query.
        {"keys=%E2%82", AddressFault::BadEncoding, "keys=%E2%82", "", 0},
        {"keys=%E2%82&speed=2", AddressFault::BadEncoding, "keys=%E2%82", "", 0},
        {"keys=%C3%28", AddressFault::BadEncoding, "keys=%C3%28", "", 0},
        {"keys=%FF", AddressFault::BadEncoding, "keys=%FF", "", 0},
        {"keys=%C0%B1", AddressFault::BadEncoding, "keys=%C0%B1", "", 0},      // an overlong '1'
        {"keys=%ED%A0%80", AddressFault::BadEncoding, "keys=%ED%A0%80", "", 0},  // a surrogate
        {"%E2=1", AddressFault::BadEncoding, "%E2=1", "", 0},
        {"keys=1%", AddressFault::BadEncoding, "keys=1%", "", 0},
        {"keys=1%4", AddressFault::BadEncoding, "keys=1%4", "", 0},
        // Control characters as their escapes; the place where the script
        // goes wrong counted in the value as shown.
        {"keys=%00", AddressFault::Malformed, "keys", "%00", 0},
        {"keys=%0A%7Bnope%7D", AddressFault::Malformed, "keys", "%0A{nope}", 3},
        {"keys=%C3%A8%7Bnope%7D", AddressFault::Malformed, "keys", "è{nope}", 1},
        {"clock=1%0D", AddressFault::Malformed, "clock", "1%0D", 0},
        {"ke%7Fys=1", AddressFault::Unknown, "ke%7Fys", "1", 0},
        {"speed=1&speed=%1B", AddressFault::Repeated, "speed", "%1B", 0},
    };
    for (const Case& c : cases) {
        Options options;
        AddressError error;
        // The query in a buffer of its own size: a read past its end is
        // the sanitizers' to see.
        const std::vector<char> bytes(c.query.begin(), c.query.end());
        EXPECT_FALSE(pc::parse_address_options(std::string_view(bytes.data(), bytes.size()), options, error)) << c.query;
        EXPECT_EQ(error.fault, c.fault) << c.query;
        EXPECT_EQ(error.option, c.option) << c.query;
        EXPECT_EQ(error.value, c.value) << c.query;
        EXPECT_EQ(error.offset, c.offset) << c.query;
    }
}

TEST(WebAddress, FaultNamesThePageKnows) {
    // STREQ compares the characters, not the pointers. BadEncoding is called "encoding", so the
    // names can't be derived from the enumerators.
    EXPECT_STREQ(pc::address_fault_name(AddressFault::BadEncoding), "encoding");
    EXPECT_STREQ(pc::address_fault_name(AddressFault::Unknown), "unknown");
    EXPECT_STREQ(pc::address_fault_name(AddressFault::Repeated), "repeated");
    EXPECT_STREQ(pc::address_fault_name(AddressFault::Malformed), "malformed");
}

}  // namespace
