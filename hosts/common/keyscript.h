// Scripted keys: a timeline of keys as typed at the old keyboard, with
// embedded waits. One parser for every host (--keys, --keys-file).
//
// Syntax: literal UTF-8 characters (those of the machine's character set);
// "\n" or a real line end (LF, or CR LF) is Enter; "\\" a backslash; "{{" a
// literal "{"; a lone "}" is literal. Names in braces: {enter} {bs} {esc}
// {tab} {ctrl-a}..{ctrl-z} {up} {down} {left} {right} {home} {end}
// {f1}..{f10} {break} and {wait N} (N ms from 0 to 86400000).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine.h"

namespace pc {

struct ScriptedKey {
    std::uint64_t at_ms = 0;  // program time at which the key is pressed
    bool is_break = false;    // Ctrl-Break rather than a key
    Key key;
};

struct KeyScript {
    std::vector<ScriptedKey> keys;
};

struct KeyScriptError {
    std::size_t offset = 0;  // byte offset in the script text
    std::string message;
};

// Parses a script; on failure returns false and fills `error`.
bool parse_key_script(std::string_view text, KeyScript& script, KeyScriptError& error);

}  // namespace pc
