// Scripted keys: a timeline of keys as typed at the old keyboard, with
// embedded waits. One parser for every host (--keys, --keys-file).
//
// Syntax: literal UTF-8 characters (those of the machine's character set);
// "\n" or a real line end (LF, or CR LF) is Enter; a literal TAB is the Tab
// key; "\\" a backslash; "{{" a literal "{"; a lone "}" is literal. Names in
// braces: {enter} {bs} {esc} {tab} {ctrl-a}..{ctrl-z} {up} {down} {left}
// {right} {home} {end} {f1}..{f10} {break} and {wait N} (N ms from 0 to
// 86400000). A byte-order mark at the very start (as some editors write
// one) is skipped. Only the shortest UTF-8 form of a character is taken
// (see utf8.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "machine.h"

namespace pc {

struct ScriptedKey {
    std::uint64_t at_ms = 0;  // program time at which the key is pressed
    bool is_break = false;    // Ctrl-Break rather than a key
    Key key;
    friend bool operator==(const ScriptedKey&, const ScriptedKey&) = default;
};

// The keys of a script, kept small (a 16 MB script is 16 million keys): one
// 16-bit word a key, with a wait of up to 31 ms before it inside that word,
// one more word for a longer wait up to 16383 ms, three for any longer one.
// Copies share the words. Read in order with a Reader; operator[] walks
// from the start (for tests and small scripts).
class KeyScript {
public:
    KeyScript() = default;
    // Keys in order of their times (which never go back).
    explicit KeyScript(const std::vector<ScriptedKey>& keys);

    std::size_t size() const { return data_ ? data_->keys : 0; }
    bool empty() const { return size() == 0; }
    ScriptedKey operator[](std::size_t i) const;
    std::vector<ScriptedKey> all() const;
    friend bool operator==(const KeyScript& a, const KeyScript& b) { return a.all() == b.all(); }

    // The keys one after another, each with its time.
    class Reader {
    public:
        explicit Reader(const KeyScript& script);
        bool done() const { return index_ >= size_; }
        // The key at the reader (not done()).
        const ScriptedKey& key() const { return key_; }
        std::size_t index() const { return index_; }
        void next();

    private:
        void decode();
        const std::vector<std::uint16_t>* words_;
        std::size_t size_ = 0, index_ = 0, word_ = 0;
        std::uint64_t time_ = 0;
        ScriptedKey key_;
    };

    // What the parser builds: counted first, so that the words take exactly
    // their room, then made.
    class Builder;

private:
    struct Data {
        std::vector<std::uint16_t> words;
        std::size_t keys = 0;
    };
    std::shared_ptr<const Data> data_;
};

struct KeyScriptError {
    std::size_t offset = 0;  // byte offset in the script text
    std::string message;     // in the user's language
    // The same in English, for a host that translates its own texts (the
    // page): `reason` with `detail`, if any, where its %s stands.
    const char* reason = "";
    std::string detail;
};

// Parses a script; on failure returns false and fills `error`.
bool parse_key_script(std::string_view text, KeyScript& script, KeyScriptError& error);

// Where a byte offset of a script lies, for messages: characters (not bytes)
// from 1, the byte-order mark not counted; lines end at LF.
struct ScriptPlace {
    std::size_t character = 1;
    std::size_t line = 1;
    std::size_t column = 1;
};
ScriptPlace place_in_script(std::string_view text, std::size_t offset);

// A script that types `script`'s keys at the same times: names for the keys
// that have one, literal characters for the rest. Keys no script can type
// (extended keys without a name, codes without a character) are left out.
std::string key_script_text(const KeyScript& script);

}  // namespace pc
