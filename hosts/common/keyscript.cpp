/*
 * Turns key script text into a compact timeline of keys, and back into text. The parser walks the
 * text and hands each key and wait to a builder, which packs them into 16-bit words; a reader
 * unpacks these in order, adding up the waits into each key's time. Building takes two identical
 * passes with reserve() between them: the first only counts words, the second stores them.
 * Positions in the text are byte offsets that include a byte-order mark, and a failed parse leaves
 * its offset for place_in_script to turn into line and column.
 */
#include "keyscript.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "font8x8.h"
#include "messages.h"
#include "option_values.h"
#include "utf8.h"

namespace pc {

// The words: a key is 0sssss kkkkkkkkkk, k its code (0x100 | scan code for
// an extended key, 0x200 a Break) and s a wait of 0 to 31 ms before it;
// 10wwwwwwwwwwwwww is a wait of 32 to 16383 ms before the next key, and
// 11hhhhhhhhhhhhhh followed by two words a longer one (46 bits in all).
namespace {
constexpr std::uint16_t kBreakCode = 0x200;
// kShortWait is also the mask for the 14 payload bits of a wait word; kLongWait is 14 + 16 + 16
// bits, all set.
constexpr std::uint64_t kShortestInKey = 31, kShortWait = 0x3FFF, kLongWait = (std::uint64_t{1} << 46) - 1;

// The result must fit the low 10 bits of a key word. An extended key with scan code 0x48 gives
// 0x148; a Break drops its key altogether.
std::uint16_t key_code(bool is_break, Key key) {
    if (is_break) return kBreakCode;
    return key.extended ? static_cast<std::uint16_t>(0x100 | key.scan) : key.code;
}
}  // namespace

// The caller makes the same calls twice, with reserve() between, then done() once, which moves the
// words out.
class KeyScript::Builder {
public:
    // After the first pass, that only counted: room for exactly the words.
    void reserve() {
        data_.words.reserve(words_);
        counting_ = false;
        words_ = 0;
        data_.keys = 0;
        // A script that ends in a wait leaves it pending; kept, it would delay the first key of
        // the second pass.
        pending_ms_ = 0;
    }
    // A wait of 20 ms before 'a' (0x61) makes the single word 0x5061; one of 40 ms makes two,
    // 0x8028 and 0x0061. As the wait inside a key word is at most 31, its top bit stays clear,
    // which is how the reader knows it from a wait.
    void press(bool is_break, Key key) {
        std::uint64_t in_key = 0;
        if (pending_ms_ <= kShortestInKey) in_key = pending_ms_;
        else put_wait(pending_ms_);
        pending_ms_ = 0;
        put(static_cast<std::uint16_t>(in_key << 10 | key_code(is_break, key)));
        ++data_.keys;
    }
    // Waits in a row before one key are one.
    void wait(std::uint64_t ms) { pending_ms_ += ms; }
    // A wait with no key after it was never put into words and is lost here. Without keys the data
    // stays null, which size() takes as 0.
    KeyScript done() {
        KeyScript script;
        if (data_.keys > 0) script.data_ = std::make_shared<const Data>(std::move(data_));
        return script;
    }

private:
    void put(std::uint16_t word) {
        if (!counting_) data_.words.push_back(word);
        ++words_;
    }
    void put_wait(std::uint64_t ms) {
        // A wait beyond 46 bits becomes several in a row, which the reader adds up again.
        for (; ms > kLongWait; ms -= kLongWait) put_long_wait(kLongWait);
        if (ms <= kShortWait) put(static_cast<std::uint16_t>(0x8000 | ms));
        else put_long_wait(ms);
    }
    // Highest bits first: 100000 ms (0x186A0) becomes 0xC000, 0x0001, 0x86A0. More than kLongWait
    // would spill out of the 14 bits of the first word.
    void put_long_wait(std::uint64_t ms) {
        put(static_cast<std::uint16_t>(0xC000 | ms >> 32));
        put(static_cast<std::uint16_t>(ms >> 16));
        put(static_cast<std::uint16_t>(ms));
    }

    Data data_;
    bool counting_ = true;
    std::size_t words_ = 0;
    std::uint64_t pending_ms_ = 0;
};

// The reader keeps a bare pointer to the words, so the script, or a copy sharing them, must
// outlive it. It stands on the first key from the start.
KeyScript::Reader::Reader(const KeyScript& script)
    : words_(script.data_ ? &script.data_->words : nullptr), size_(script.size()) {
    if (!done()) decode();
}

void KeyScript::Reader::next() {
    // decode() leaves word_ on the key's own word, so one step leads to whatever precedes the next
    // key.
    ++word_;
    ++index_;
    if (!done()) decode();
}

// The waits before the key at word_, then the key itself.
void KeyScript::Reader::decode() {
    const std::vector<std::uint16_t>& w = *words_;
    // The loop needs no end check, because the builder writes waits only right before a key.
    while (w[word_] & 0x8000) {
        if ((w[word_] & 0xC000) == 0x8000) {
            time_ += w[word_] & kShortWait;
            ++word_;
        } else {
            // The two words after the first are plain bits and may look like a wait themselves, as
            // 0x86A0 does, so all three are stepped over together.
            time_ += std::uint64_t{w[word_] & kShortWait} << 32 | std::uint64_t{w[word_ + 1]} << 16 | w[word_ + 2];
            word_ += 3;
        }
    }
    const std::uint16_t word = w[word_];
    time_ += word >> 10;
    const std::uint16_t code = word & 0x3FF;
    key_.at_ms = time_;
    key_.is_break = code == kBreakCode;
    // The casts to 8 bits drop the 0x100 mark and leave the scan code.
    key_.key = key_.is_break ? Key{}
               : code & 0x100 ? Key::extended_key(static_cast<std::uint8_t>(code))
                              : Key::character(static_cast<std::uint8_t>(code));
}

KeyScript::KeyScript(const std::vector<ScriptedKey>& keys) {
    Builder builder;
    for (int pass = 0; pass < 2; ++pass) {
        std::uint64_t now = 0;
        for (const ScriptedKey& k : keys) {
            // A key timed earlier than the one before it gets no wait and takes that one's time:
            // 100, 50 reads back as 100, 100.
            if (k.at_ms > now) builder.wait(k.at_ms - now);
            now = k.at_ms > now ? k.at_ms : now;
            builder.press(k.is_break, k.key);
        }
        if (pass == 0) builder.reserve();
    }
    *this = builder.done();
}

// Takes time in proportion to i. Past the end it gives the last key again, as next() no longer
// decodes there.
ScriptedKey KeyScript::operator[](std::size_t i) const {
    Reader reader(*this);
    while (reader.index() < i) reader.next();
    return reader.key();
}

std::vector<ScriptedKey> KeyScript::all() const {
    std::vector<ScriptedKey> keys;
    keys.reserve(size());
    for (Reader reader(*this); !reader.done(); reader.next()) keys.push_back(reader.key());
    return keys;
}

namespace {

// 24 hours: the most one {wait N} may say, and the largest piece append_wait writes.
constexpr std::uint64_t kMaxWaitMs = 86'400'000;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kTab = 9;

struct NamedKey {
    const char* name;
    Key key;
};

// The names that stand in braces, besides {ctrl-x}, {fN}, {break} and
// {wait N}. The first name of a key is the one a written script uses.
constexpr NamedKey kNamedKeys[] = {
    {"enter", Key::character(kEnter)},    {"bs", Key::character(8)},
    {"esc", Key::character(27)},          {"tab", Key::character(kTab)},
    {"up", Key::extended_key(scan::kUp)},       {"down", Key::extended_key(scan::kDown)},
    {"left", Key::extended_key(scan::kLeft)},   {"right", Key::extended_key(scan::kRight)},
    {"home", Key::extended_key(scan::kHome)},   {"end", Key::extended_key(scan::kEnd)},
};

std::size_t byte_order_mark_length(std::string_view text) {
    return text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
}

// Each step that succeeds moves pos_ past what it read, so run() ends; one that fails leaves pos_
// at the start of the offending piece, for the error's offset.
class Parser {
public:
    Parser(std::string_view text, KeyScript::Builder& script, KeyScriptError& error)
        : text_(text), script_(script), error_(error), pos_(byte_order_mark_length(text)) {}

    bool run() {
        while (pos_ < text_.size()) {
            if (!step()) return false;
        }
        return true;
    }

private:
    // `reason` is English, marked for the catalogues with N_; a %s in it
    // stands for `detail`.
    bool fail(std::size_t at, const char* reason, std::string detail = {}) {
        error_.offset = at;
        error_.reason = reason;
        error_.message = std::strstr(reason, "%s") ? formatted(_(reason), detail.c_str()) : std::string(_(reason));
        // Moved last, since the message above still reads the detail. The false returned lets
        // callers fail in one statement.
        error_.detail = std::move(detail);
        return false;
    }

    void press(Key k) { script_.press(false, k); }

    bool step() {
        const char c = text_[pos_];
        if (c == '\\') return escape();
        if (c == '{') return braces();
        // CR LF must count as one Enter; a CR alone goes on to literal().
        if (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
            pos_ += 2;
            press(Key::character(kEnter));
            return true;
        }
        if (c == '\n' || c == '\t') {
            ++pos_;
            press(Key::character(c == '\n' ? kEnter : kTab));
            return true;
        }
        return literal();
    }

    bool escape() {
        if (pos_ + 1 >= text_.size()) return fail(pos_, N_("a backslash must be followed by n or a backslash"));
        const char next = text_[pos_ + 1];
        if (next == 'n') press(Key::character(kEnter));
        else if (next == '\\') press(Key::character('\\'));
        else return fail(pos_, N_("unknown escape \\%s"), quoted_character(pos_ + 1));
        pos_ += 2;
        return true;
    }

    bool braces() {
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '{') {
            press(Key::character('{'));
            pos_ += 2;
            return true;
        }
        const std::size_t close = text_.find('}', pos_);
        if (close == std::string_view::npos) return fail(pos_, N_("a '{' with no closing '}'"));
        const std::string_view name = text_.substr(pos_ + 1, close - pos_ - 1);
        // pos_ still stands at the '{' here, so an error inside the braces is reported there.
        if (!named(name)) return false;
        pos_ = close + 1;
        return true;
    }

    bool named(std::string_view name) {
        for (const NamedKey& k : kNamedKeys) {
            if (name == k.name) {
                press(k.key);
                return true;
            }
        }
        if (name == "break") {
            script_.press(true, Key{});
            return true;
        }
        if (name.size() == 6 && name.substr(0, 5) == "ctrl-" && name[5] >= 'a' && name[5] <= 'z') {
            // {ctrl-c} gives 'c' - 'a' + 1 = 3.
            press(Key::character(static_cast<std::uint8_t>(name[5] - 'a' + 1)));
            return true;
        }
        std::uint64_t n = 0;
        // The test for "f" comes before substr(1), which would throw on the empty name of "{}".
        // {f10} gives kF1 + 9.
        if (name.size() <= 3 && name.substr(0, 1) == "f" && parse_decimal_integer(name.substr(1), 10, n) && n >= 1) {
            press(Key::extended_key(static_cast<std::uint8_t>(scan::kF1 + n - 1)));
            return true;
        }
        if (name.substr(0, 5) == "wait ") return wait(name.substr(5));
        return fail(pos_, N_("unknown key name {%s}"), std::string(name));
    }

    bool wait(std::string_view digits) {
        std::uint64_t ms = 0;
        if (!parse_decimal_integer(digits, kMaxWaitMs, ms)) return fail(pos_, N_("{wait N} needs N from 0 to 86400000"));
        script_.wait(ms);
        return true;
    }

    // One UTF-8 character of the machine's character set.
    bool literal() {
        const utf8::Decoded d = utf8::decode_one(text_.substr(pos_));
        if (d.length == 0) return fail(pos_, N_("invalid UTF-8"));
        const int code = unicode_to_code(d.code_point);
        // The lower bound also refuses any negative code.
        if (code < 32 || code == 127) {
            return fail(pos_, N_("a character the keyboard cannot type (%s)"), shown_character(d.code_point));
        }
        press(Key::character(static_cast<std::uint8_t>(code)));
        pos_ += d.length;
        return true;
    }

    // A character for a message: itself in quotes and its number, or its
    // number alone where it does not print (a control or format character).
    static std::string shown_character(char32_t u) {
        char number[16];
        std::snprintf(number, sizeof number, "U+%04X", static_cast<unsigned>(u));
        // Surrogates, which have no UTF-8 form, and private-use characters are shown by number
        // too.
        const bool prints = u >= 0x20 && !(u >= 0x7F && u <= 0x9F) && !(u >= 0x200B && u <= 0x200F) &&
                            !(u >= 0x2028 && u <= 0x202E) && !(u >= 0x2060 && u <= 0x2064) && u != 0xFEFF &&
                            !(u >= 0xD800 && u <= 0xDFFF) && !(u >= 0xE000 && u <= 0xF8FF);
        if (!prints) return number;
        std::string out = "'";
        utf8::append(out, u);
        return out + "' " + number;
    }

    // The character at `at` for a message: itself when printable ASCII.
    std::string quoted_character(std::size_t at) const {
        const auto c = static_cast<unsigned char>(text_[at]);
        // A space or a byte outside ASCII is shown in hex: 0xC3 becomes (byte C3).
        if (c > 32 && c < 127) return std::string(1, static_cast<char>(c));
        static constexpr char kHex[] = "0123456789ABCDEF";
        return formatted(_("(byte %c%c)"), kHex[c >> 4], kHex[c & 15]);
    }

    std::string_view text_;
    KeyScript::Builder& script_;
    KeyScriptError& error_;
    std::size_t pos_ = 0;
};

// How a written script types one key; empty when no script can.
std::string key_text(const Key& key) {
    // Extended keys are settled first, so that none reaches the tests on key.code below.
    for (const NamedKey& k : kNamedKeys) {
        if (k.key.extended && k.key == key) return std::string("{") + k.name + "}";
    }
    if (key.extended) {
        const int n = key.scan - scan::kF1 + 1;
        return n >= 1 && n <= 10 ? "{f" + std::to_string(n) + "}" : std::string{};
    }
    switch (key.code) {
        case kEnter: return "\\n";
        case '\\': return "\\\\";
        case '{': return "{{";
        default: break;
    }
    // Tried before the ctrl names, so code 8 is written {bs} rather than {ctrl-h}; Enter has
    // already left through the switch as \n.
    for (const NamedKey& k : kNamedKeys) {
        if (k.key == key) return std::string("{") + k.name + "}";
    }
    if (key.code >= 1 && key.code <= 26) return std::string("{ctrl-") + static_cast<char>('a' + key.code - 1) + "}";
    const char32_t u = code_to_unicode(key.code);
    // A character is written only if it reads back as the same code; otherwise the key is left
    // out.
    if (key.code < 32 || key.code == 127 || u == 0 || unicode_to_code(u) != key.code) return {};
    std::string out;
    utf8::append(out, u);
    return out;
}

// 100000000 ms becomes {wait 86400000}{wait 13600000}, which the builder joins into one wait
// again.
void append_wait(std::string& out, std::uint64_t ms) {
    while (ms > 0) {
        const std::uint64_t part = ms < kMaxWaitMs ? ms : kMaxWaitMs;
        out += "{wait " + std::to_string(part) + "}";
        ms -= part;
    }
}

}  // namespace

// Two passes over the text: the first counts, the second stores into room
// made to measure, so that no vector grows by doubling.
bool parse_key_script(std::string_view text, KeyScript& script, KeyScriptError& error) {
    // Emptied first, so a failed parse leaves an empty script, not the caller's old one.
    script = KeyScript();
    KeyScript::Builder builder;
    if (!Parser(text, builder, error).run()) return false;
    builder.reserve();
    // The result needs no check: the same text has just passed the same steps.
    Parser(text, builder, error).run();
    script = builder.done();
    return true;
}

ScriptPlace place_in_script(std::string_view text, std::size_t offset) {
    const std::size_t start = byte_order_mark_length(text);
    ScriptPlace place;
    std::size_t line_start = start;
    for (std::size_t i = start; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++place.line;
            line_start = i + 1;
        }
    }
    const std::string_view before = text.substr(start, offset > start ? offset - start : 0);
    place.character = utf8::characters_before(before, before.size()) + 1;
    const std::string_view line = text.substr(line_start, offset > line_start ? offset - line_start : 0);
    place.column = utf8::characters_before(line, line.size()) + 1;
    return place;
}

std::string key_script_text(const KeyScript& script) {
    std::string out;
    std::uint64_t now = 0;
    for (KeyScript::Reader reader(script); !reader.done(); reader.next()) {
        const ScriptedKey& k = reader.key();
        if (k.at_ms > now) append_wait(out, k.at_ms - now);
        now = k.at_ms > now ? k.at_ms : now;
        // A key that cannot be typed adds nothing, but its wait is already written and now has
        // moved on, so later keys keep their times.
        out += k.is_break ? std::string("{break}") : key_text(k.key);
    }
    return out;
}

}  // namespace pc
