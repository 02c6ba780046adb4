// The key script: what each piece of syntax types, and where a malformed
// script is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keyscript.h"

namespace {

using pc::Key;

struct Typed {
    std::uint64_t at;
    bool is_break;
    Key key;
};

std::vector<Typed> parse(const std::string& text) {
    pc::KeyScript script;
    pc::KeyScriptError error;
    EXPECT_TRUE(pc::parse_key_script(text, script, error)) << text << ": " << error.message;
    std::vector<Typed> out;
    for (const auto& k : script.keys) out.push_back({k.at_ms, k.is_break, k.key});
    return out;
}

Typed ch(std::uint8_t c, std::uint64_t at = 0) { return {at, false, Key::character(c)}; }
Typed ext(std::uint8_t s, std::uint64_t at = 0) { return {at, false, Key::extended_key(s)}; }

bool same(const std::vector<Typed>& a, const std::vector<Typed>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].at != b[i].at || a[i].is_break != b[i].is_break || !(a[i].key == b[i].key)) return false;
    }
    return true;
}

TEST(KeyScript, WhatEachPieceTypes) {
    struct Case {
        std::string text;
        std::vector<Typed> keys;
    };
    const std::vector<Case> cases = {
        {"ab", {ch('a'), ch('b')}},
        {"1\\n2\n3\r\n", {ch('1'), ch(13), ch('2'), ch(13), ch('3'), ch(13)}},
        {"\\\\{{}", {ch('\\'), ch('{'), ch('}')}},
        {"{enter}{bs}{esc}{tab}", {ch(13), ch(8), ch(27), ch(9)}},
        {"{ctrl-a}{ctrl-c}{ctrl-z}", {ch(1), ch(3), ch(26)}},
        {"{up}{down}{left}{right}{home}{end}",
         {ext(pc::scan::kUp), ext(pc::scan::kDown), ext(pc::scan::kLeft), ext(pc::scan::kRight),
          ext(pc::scan::kHome), ext(pc::scan::kEnd)}},
        {"{f1}{f10}", {ext(59), ext(68)}},
        {"\xC3\xA0\xC3\xA8\xC3\xA9\xC3\xAC\xC3\xB2\xC3\xB9\xC3\x89\xC3\xA7\xC2\xA3\xC2\xB0",  // àèéìòùÉç£°
         {ch(133), ch(138), ch(130), ch(141), ch(149), ch(151), ch(144), ch(135), ch(156), ch(248)}},
        {"a{wait 100}b{wait 0}c{wait 50}{break}",
         {ch('a', 0), ch('b', 100), ch('c', 100), {150, true, Key{}}}},
        {"{wait 86400000}x", {ch('x', 86400000)}},
    };
    for (const Case& c : cases) EXPECT_TRUE(same(parse(c.text), c.keys)) << c.text;
}

TEST(KeyScript, MalformedScriptsAreRefusedWithTheirPlace) {
    struct Case {
        std::string text;
        std::size_t offset;
    };
    const std::vector<Case> cases = {
        {"ab\\x", 2},        {"a\\", 1},           {"{Enter}", 0},       {"x{wait}", 1},
        {"{wait -1}", 0},    {"{wait 86400001}", 0}, {"{wait 1x}", 0},   {"ab{enter", 2},
        {"{f11}", 0},        {"{f0}", 0},          {"{ctrl-1}", 0},      {"\xE2\x82\xAC", 0},  // €
        {"a\tb", 1},         {"\xC3", 0},          {"{ctrl-ab}", 0},
    };
    for (const Case& c : cases) {
        pc::KeyScript script;
        pc::KeyScriptError error;
        EXPECT_FALSE(pc::parse_key_script(c.text, script, error)) << c.text;
        EXPECT_EQ(error.offset, c.offset) << c.text;
        EXPECT_FALSE(error.message.empty()) << c.text;
    }
}

}  // namespace
