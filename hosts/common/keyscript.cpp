#include "keyscript.h"

#include <cstring>

#include "font8x8.h"

namespace pc {
namespace {

constexpr std::uint64_t kMaxWaitMs = 86'400'000;

struct NamedKey {
    const char* name;
    Key key;
};

// The names that stand in braces, besides {ctrl-x}, {fN}, {break} and {wait N}.
constexpr NamedKey kNamedKeys[] = {
    {"enter", Key::character(13)},       {"bs", Key::character(8)},
    {"esc", Key::character(27)},         {"tab", Key::character(9)},
    {"up", Key::extended_key(scan::kUp)},       {"down", Key::extended_key(scan::kDown)},
    {"left", Key::extended_key(scan::kLeft)},   {"right", Key::extended_key(scan::kRight)},
    {"home", Key::extended_key(scan::kHome)},   {"end", Key::extended_key(scan::kEnd)},
};

class Parser {
public:
    Parser(std::string_view text, KeyScript& script, KeyScriptError& error)
        : text_(text), script_(script), error_(error) {}

    bool run() {
        while (pos_ < text_.size()) {
            if (!step()) return false;
        }
        return true;
    }

private:
    bool fail(std::size_t at, std::string message) {
        error_.offset = at;
        error_.message = std::move(message);
        return false;
    }

    void press(Key k) { script_.keys.push_back(ScriptedKey{now_, false, k}); }

    bool step() {
        const char c = text_[pos_];
        if (c == '\\') return escape();
        if (c == '{') return braces();
        if (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') {
            pos_ += 2;
            press(Key::character(13));
            return true;
        }
        if (c == '\n') {
            ++pos_;
            press(Key::character(13));
            return true;
        }
        return literal();
    }

    bool escape() {
        if (pos_ + 1 >= text_.size()) return fail(pos_, "a backslash must be followed by n or a backslash");
        const char next = text_[pos_ + 1];
        if (next == 'n') press(Key::character(13));
        else if (next == '\\') press(Key::character('\\'));
        else return fail(pos_, std::string("unknown escape \\") + next);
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
        if (close == std::string_view::npos) return fail(pos_, "a '{' with no closing '}'");
        const std::string_view name = text_.substr(pos_ + 1, close - pos_ - 1);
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
            script_.keys.push_back(ScriptedKey{now_, true, Key{}});
            return true;
        }
        if (name.size() == 6 && name.substr(0, 5) == "ctrl-" && name[5] >= 'a' && name[5] <= 'z') {
            press(Key::character(static_cast<std::uint8_t>(name[5] - 'a' + 1)));
            return true;
        }
        if (name.size() >= 2 && name[0] == 'f') {
            const int n = small_number(name.substr(1));
            if (n >= 1 && n <= 10) {
                press(Key::extended_key(static_cast<std::uint8_t>(scan::kF1 + n - 1)));
                return true;
            }
        }
        if (name.substr(0, 5) == "wait ") return wait(name.substr(5));
        return fail(pos_, "unknown key name {" + std::string(name) + "}");
    }

    bool wait(std::string_view digits) {
        std::uint64_t ms = 0;
        if (digits.empty() || digits.size() > 8) return fail(pos_, "{wait N} needs N from 0 to 86400000");
        for (char d : digits) {
            if (d < '0' || d > '9') return fail(pos_, "{wait N} needs N from 0 to 86400000");
            ms = ms * 10 + static_cast<std::uint64_t>(d - '0');
        }
        if (ms > kMaxWaitMs) return fail(pos_, "{wait N} needs N from 0 to 86400000");
        now_ += ms;
        return true;
    }

    static int small_number(std::string_view digits) {
        if (digits.empty() || digits.size() > 2) return -1;
        int n = 0;
        for (char d : digits) {
            if (d < '0' || d > '9') return -1;
            n = n * 10 + (d - '0');
        }
        return n;
    }

    // One UTF-8 character of the machine's character set.
    bool literal() {
        char32_t u = 0;
        const std::size_t length = decode_utf8(u);
        if (length == 0) return fail(pos_, "invalid UTF-8");
        const int code = unicode_to_code(u);
        if (code < 32 || code == 127) return fail(pos_, "a character the keyboard cannot type");
        press(Key::character(static_cast<std::uint8_t>(code)));
        pos_ += length;
        return true;
    }

    std::size_t decode_utf8(char32_t& u) const {
        const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text_[pos_ + i]); };
        const unsigned char b0 = byte(0);
        std::size_t length = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
        if (length == 0 || pos_ + length > text_.size()) return 0;
        u = length == 1 ? b0 : (b0 & (0x7F >> length));
        for (std::size_t i = 1; i < length; ++i) {
            if ((byte(i) >> 6) != 2) return 0;
            u = (u << 6) | (byte(i) & 0x3F);
        }
        return length;
    }

    std::string_view text_;
    KeyScript& script_;
    KeyScriptError& error_;
    std::size_t pos_ = 0;
    std::uint64_t now_ = 0;
};

}  // namespace

bool parse_key_script(std::string_view text, KeyScript& script, KeyScriptError& error) {
    script.keys.clear();
    return Parser(text, script, error).run();
}

}  // namespace pc
