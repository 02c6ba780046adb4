#include "terminal_keys.h"

#include "font8x8.h"
#include "utf8.h"

namespace pc {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kCtrlC = 0x03;
constexpr std::uint8_t kCtrlZ = 0x1A;

TermInput character(std::uint8_t code) { return TermInput{false, false, Key::character(code)}; }
TermInput extended(std::uint8_t scan_code) { return TermInput{false, false, Key::extended_key(scan_code)}; }

// The scan code of the extended key that ends a cursor-key sequence
// (CSI or SS3 with A-D, H, F, P-S), or 0 for none of ours.
std::uint8_t cursor_key_scan(std::uint8_t final_byte) {
    switch (final_byte) {
        case 'A': return scan::kUp;
        case 'B': return scan::kDown;
        case 'C': return scan::kRight;
        case 'D': return scan::kLeft;
        case 'H': return scan::kHome;
        case 'F': return scan::kEnd;
        case 'P': case 'Q': case 'R': case 'S': return static_cast<std::uint8_t>(scan::kF1 + (final_byte - 'P'));
        default: return 0;
    }
}

// The scan code for "CSI n ~": the VT220 editing keys that are Home and End
// (1, 7 and 4, 8 in different terminals) and the function keys F1..F10,
// numbered 11..15 and 17..21 (16 was never used).
std::uint8_t tilde_key_scan(int n) {
    if (n == 1 || n == 7) return scan::kHome;
    if (n == 4 || n == 8) return scan::kEnd;
    if (n >= 11 && n <= 15) return static_cast<std::uint8_t>(scan::kF1 + (n - 11));
    if (n >= 17 && n <= 21) return static_cast<std::uint8_t>(scan::kF1 + 5 + (n - 17));
    return 0;
}

// The first number of a parameter string such as "1;5" (0 if none).
int first_parameter(const std::string& params) {
    int n = 0;
    for (char c : params) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        if (n > 1000) break;
    }
    return n;
}

}  // namespace

void TerminalKeyDecoder::feed(std::uint8_t byte, std::vector<TermInput>& out) {
    switch (state_) {
        case State::Ground: ground(byte, out); break;
        case State::Escape: escape(byte, out); break;
        case State::Csi: csi(byte, out); break;
        case State::Ss3:
            state_ = State::Ground;
            if (const std::uint8_t s = cursor_key_scan(byte)) out.push_back(extended(s));
            else if (byte < 0x20) ground(byte, out);
            break;
        case State::LinuxFunction:
            // The Linux console's F1..F5: ESC [ [ A..E.
            state_ = State::Ground;
            if (byte >= 'A' && byte <= 'E') out.push_back(extended(static_cast<std::uint8_t>(scan::kF1 + (byte - 'A'))));
            else if (byte < 0x20) ground(byte, out);
            break;
        case State::Utf8: utf8(byte, out); break;
        case State::Apc:
        case State::ApcEscape: apc(byte, out); break;
    }
}

void TerminalKeyDecoder::timeout(std::vector<TermInput>& out) {
    if (state_ == State::Escape) out.push_back(character(27));
    state_ = State::Ground;
    utf8_.reset();
}

void TerminalKeyDecoder::ground(std::uint8_t byte, std::vector<TermInput>& out) {
    if (byte == kEsc) {
        state_ = State::Escape;
    } else if (byte == kCtrlC) {
        out.push_back(TermInput{true, false, Key{}});
    } else if (byte == kCtrlZ) {
        out.push_back(TermInput{false, true, Key{}});
    } else if (byte == 0x7F || byte == 0x08) {
        out.push_back(character(8));  // Backspace, whichever byte the terminal chose
    } else if (byte == 0x0D) {
        out.push_back(character(13));
    } else if (byte == 0x00) {
        // Ctrl+Space: the old keyboard gave an extended key that nothing here reads.
    } else if (byte < 0x80) {
        out.push_back(character(byte));  // ASCII, Tab, Ctrl with a letter (1..26), other controls
    } else {
        utf8(byte, out);
    }
}

void TerminalKeyDecoder::escape(std::uint8_t byte, std::vector<TermInput>& out) {
    if (byte == '[') {
        state_ = State::Csi;
        params_.clear();
    } else if (byte == 'O') {
        state_ = State::Ss3;
    } else if (byte == '_') {
        state_ = State::Apc;
    } else {
        // Esc followed by something that starts no sequence (Alt with a key,
        // or Esc typed just before another key): the Esc, then that key.
        out.push_back(character(27));
        state_ = State::Ground;
        ground(byte, out);
    }
}

void TerminalKeyDecoder::csi(std::uint8_t byte, std::vector<TermInput>& out) {
    if (byte < 0x20) {
        // A control inside a sequence ends it and acts on its own.
        state_ = State::Ground;
        ground(byte, out);
    } else if (byte == '[' && params_.empty()) {
        state_ = State::LinuxFunction;
    } else if (byte < 0x40) {
        if (params_.size() < 16) params_.push_back(static_cast<char>(byte));  // parameters and intermediates
    } else {
        state_ = State::Ground;
        finish_csi(byte, out);
    }
}

// An answer's string, up to the string terminator ESC \\; an Esc followed by
// anything else leaves it unfinished and starts what follows.
void TerminalKeyDecoder::apc(std::uint8_t byte, std::vector<TermInput>& out) {
    if (state_ == State::Apc) {
        if (byte == kEsc) state_ = State::ApcEscape;
    } else if (byte == '\\') {
        state_ = State::Ground;
    } else {
        state_ = State::Escape;
        escape(byte, out);
    }
}

void TerminalKeyDecoder::finish_csi(std::uint8_t final_byte, std::vector<TermInput>& out) {
    const bool private_marker = !params_.empty() && params_[0] >= '<' && params_[0] <= '?';
    if ((final_byte == 'c' && !params_.empty() && params_[0] == '?') ||
        (final_byte == 'n' && (params_ == "0" || params_ == "3"))) {
        TermInput answer;
        answer.is_answer = true;
        out.push_back(answer);
        return;
    }
    // A private marker starts the parameters of an answer, never of a key.
    if (private_marker) return;
    const std::uint8_t s = final_byte == '~' ? tilde_key_scan(first_parameter(params_)) : cursor_key_scan(final_byte);
    if (s != 0) out.push_back(extended(s));
}

// A character of more than one byte, through the hosts' one codec; a
// character broken off by another byte drops, and that byte is taken afresh.
void TerminalKeyDecoder::utf8(std::uint8_t byte, std::vector<TermInput>& out) {
    switch (utf8_.feed(byte)) {
        case utf8::Decoder::Step::More: state_ = State::Utf8; return;
        case utf8::Decoder::Step::Invalid: state_ = State::Ground; return;
        case utf8::Decoder::Step::Retake: state_ = State::Ground; ground(byte, out); return;
        case utf8::Decoder::Step::Character: break;
    }
    state_ = State::Ground;
    const int code = unicode_to_code(utf8_.code_point());
    if (code >= 0) out.push_back(character(static_cast<std::uint8_t>(code)));
}

std::vector<TermInput> decode_terminal_bytes(const std::string& bytes) {
    TerminalKeyDecoder decoder;
    std::vector<TermInput> out;
    for (char c : bytes) decoder.feed(static_cast<std::uint8_t>(c), out);
    decoder.timeout(out);
    return out;
}

}  // namespace pc
