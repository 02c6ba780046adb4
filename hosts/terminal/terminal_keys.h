// What a terminal in raw mode sends for the keys, turned into the keys of the
// old keyboard: characters in the machine's character set, Enter, Backspace,
// Esc, Tab, Ctrl with a letter, and the extended keys (arrows, Home, End,
// F1..F10) from the usual xterm and VT sequences.
//
// Ctrl+C (byte 03) is Ctrl-Break: a terminal has no Break key, and its user
// expects Ctrl+C to stop a program. Ctrl+Z (byte 1A) suspends the run, as
// it would any program in a terminal. A lone Esc cannot be told from the start
// of a sequence until a short time passes without more bytes; the caller
// waits that long and then calls timeout(). Sequences of keys the old
// keyboard did not have (Insert, Page Up, modified keys we do not know),
// malformed UTF-8 and characters outside the machine's set are dropped.
// So are the terminal's answers to the host's queries that come too late to
// be taken as answers (over a slow link): an APC string (ESC _ ... ESC \,
// the kitty graphics answer) and a control sequence with a private marker
// (CSI ? ... S, the sixel geometry), which no key sends. The answers that
// pace the pictures, the status report (CSI 0 n, or CSI 3 n from a terminal
// that says it is not well) and the device attributes (CSI ? ... c), come
// out as answers, never as keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "machine.h"
#include "utf8.h"

namespace pc {

struct TermInput {
    bool is_break = false;    // Ctrl-Break rather than a key
    bool is_suspend = false;  // Ctrl+Z: stop the run until the shell continues it
    Key key;
    bool is_answer = false;  // the terminal's answer to a status or attributes query
    friend bool operator==(const TermInput&, const TermInput&) = default;
};

class TerminalKeyDecoder {
public:
    // How long a lone Esc byte waits for the rest of a sequence.
    static constexpr int kEscapeTimeoutMs = 50;

    // Decodes one byte, appending any finished keys to `out`.
    void feed(std::uint8_t byte, std::vector<TermInput>& out);
    // True while bytes of an unfinished sequence or character are held.
    bool pending() const { return state_ != State::Ground; }
    // No more bytes came in time: a lone Esc becomes the Esc key, anything
    // else unfinished is dropped.
    void timeout(std::vector<TermInput>& out);

private:
    enum class State { Ground, Escape, Csi, Ss3, LinuxFunction, Utf8, Apc, ApcEscape };

    void ground(std::uint8_t byte, std::vector<TermInput>& out);
    void escape(std::uint8_t byte, std::vector<TermInput>& out);
    void csi(std::uint8_t byte, std::vector<TermInput>& out);
    void utf8(std::uint8_t byte, std::vector<TermInput>& out);
    void apc(std::uint8_t byte, std::vector<TermInput>& out);
    void finish_csi(std::uint8_t final_byte, std::vector<TermInput>& out);

    State state_ = State::Ground;
    std::string params_;       // parameter bytes of a CSI sequence
    utf8::Decoder utf8_;       // the character being gathered
};

// Decodes a whole byte string as if each byte came in time, then times out
// what is left (a trailing lone Esc becomes Esc): for tests and key tables.
std::vector<TermInput> decode_terminal_bytes(const std::string& bytes);

}  // namespace pc
