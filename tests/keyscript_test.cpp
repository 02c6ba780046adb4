// The key script: what each piece of syntax types, where a malformed script
// is refused and how that place is told, and scripts written back from keys.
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
    for (const auto& k : script.all()) out.push_back({k.at_ms, k.is_break, k.key});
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

// The times of a script whose waits are many and long: a key after waits
// that add up past 32 bits, and keys among more waits than fit between two
// of the script's checkpoints, each at the sum of the waits before it.
TEST(KeyScript, TimesOfManyAndLongWaits) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "{wait 86400000}";
    text += "a";
    std::vector<Typed> expected = {ch('a', 60ull * 86400000)};
    std::uint64_t at = 60ull * 86400000;
    for (int i = 1; i <= 40; ++i) {
        text += "{wait " + std::to_string(i) + "}";
        if (i % 3 == 0) text += "{wait 1000}";
        at += static_cast<std::uint64_t>(i) + (i % 3 == 0 ? 1000 : 0);
        text += "b";
        expected.push_back(ch('b', at));
    }
    EXPECT_TRUE(same(parse(text), expected));
    const std::vector<pc::ScriptedKey> keys = {{5, false, Key::character('x')}, {5, true, Key{}}, {9, false, Key::extended_key(72)}};
    EXPECT_EQ(pc::KeyScript(keys).all(), keys) << "made from keys, the same keys";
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
        {"a\tb", {ch('a'), ch(9), ch('b')}},                   // a literal TAB is the Tab key
        {"\xEF\xBB\xBF" "1\n", {ch('1'), ch(13)}},            // a byte-order mark at the start
        {"\xEF\xBB\xBF", {}},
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
        {"\xC3", 0},         {"{ctrl-ab}", 0},     {"a\rb", 1},
        // Only the shortest UTF-8 form is a character: '1' as E0 80 B1 or C0 B1
        // is refused, as are a surrogate, a code above U+10FFFF, a stray
        // continuation byte and a character cut short.
        {"x\xE0\x80\xB1", 1}, {"\xC0\xB1", 0},   {"\xC1\x81", 0},    {"\xED\xA0\x80", 0},
        {"\xF4\x90\x80\x80", 0}, {"\xB1", 0},    {"\xC3\xA0\xC3", 2},
        {"a\xEF\xBB\xBF", 1},   // a byte-order mark anywhere else is no key
    };
    for (const Case& c : cases) {
        pc::KeyScript script;
        pc::KeyScriptError error;
        EXPECT_FALSE(pc::parse_key_script(c.text, script, error)) << c.text;
        EXPECT_EQ(error.offset, c.offset) << c.text;
        EXPECT_FALSE(error.message.empty()) << c.text;
    }
}

TEST(KeyScript, PlacesCountCharactersAndLines) {
    struct Case {
        std::string text;
        std::size_t offset;
        std::size_t character, line, column;
    };
    const std::vector<Case> cases = {
        {"abc", 0, 1, 1, 1},
        {"abc", 2, 3, 1, 3},
        {"\xC3\xA0\xC3\xA8x", 4, 3, 1, 3},      // two characters of two bytes each before it
        {"ab\ncd\r\nef", 8, 9, 3, 2},            // CR LF: the CR is a character of the line before
        {"\xEF\xBB\xBF" "ab", 4, 2, 1, 2},       // the byte-order mark is no character
        {"\xC3\xA0\n\xC3\xA8\xC3\xA8z", 7, 5, 2, 3},
    };
    for (const Case& c : cases) {
        const pc::ScriptPlace at = pc::place_in_script(c.text, c.offset);
        EXPECT_EQ(at.character, c.character) << c.text;
        EXPECT_EQ(at.line, c.line) << c.text;
        EXPECT_EQ(at.column, c.column) << c.text;
    }
}

// A script written back from its keys types the same keys at the same times.
TEST(KeyScript, WrittenScriptsTypeTheSameKeys) {
    const std::vector<std::string> scripts = {
        "x150\n7\n{wait 100}y",
        "\\\\{{}{ctrl-a}{ctrl-h}{ctrl-i}{ctrl-m}{ctrl-z}{bs}{esc}{tab}\t",
        "{up}{down}{left}{right}{home}{end}{f1}{f5}{f10}",
        "\xC3\xA0\xC3\xA8\xC3\xA9\xC3\xAC\xC3\xB2\xC3\xB9\xC3\x89\xC3\xA7\xC2\xA3\xC2\xB0 ~",
        "{wait 86400000}{wait 86400000}{wait 5}a{break}{wait 0}{break}",
    };
    for (const std::string& text : scripts) {
        const std::vector<Typed> keys = parse(text);
        pc::KeyScript script;
        pc::KeyScriptError error;
        ASSERT_TRUE(pc::parse_key_script(text, script, error));
        const std::string written = pc::key_script_text(script);
        EXPECT_TRUE(same(parse(written), keys)) << text << " written as " << written;
    }
    // A key with no way to type it is left out rather than written wrong.
    pc::KeyScript unwritable;
    unwritable = pc::KeyScript({{0, false, Key::extended_key(83)}, {0, false, Key::character(0)}, {0, false, Key::character('a')}});
    EXPECT_EQ(pc::key_script_text(unwritable), "a");
}

}  // namespace
