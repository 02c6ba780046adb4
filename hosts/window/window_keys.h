// The keys of a desktop keyboard as the PC's keyboard delivered them,
// computed without SDL.
//
// A desktop key press arrives as a key (with the modifiers held) and, for
// keys that type a character, as text as well. Characters are taken from the
// text, so that the user's keyboard layout decides them; the key press gives
// only what types no character: Enter, Backspace, Esc, Tab, Ctrl with a
// letter, the extended keys, Ctrl-Break and the window's own keys.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "machine.h"

namespace pc::window {

enum class NamedKey : std::uint8_t {
    None,      // a key that types a character (or one we do not use)
    Modifier,  // Shift, Ctrl, Alt, the logo keys and the locks on their own
    Enter, Backspace, Escape, Tab,
    Up, Down, Left, Right, Home, End,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Pause,   // Pause/Break
    Cancel,  // what some keyboards send for Ctrl+Break
};

struct KeyPress {
    NamedKey named = NamedKey::None;
    char32_t character = 0;  // the layout's unshifted character of the key, if any
    bool ctrl = false, shift = false, alt = false;
    bool repeat = false;     // sent again while the key is held
};

// The window's own commands; their keys never reach the program.
enum class WindowCommand : std::uint8_t { ToggleFullScreen, SaveScreenshot, SpeedUp, SpeedDown };

struct KeyAction {
    enum class Kind : std::uint8_t {
        None,     // nothing: a modifier, or a character that comes as text
        Key,      // a key for the machine's keyboard buffer
        Break,    // Ctrl-Break
        Command,  // one of the window's own
    };
    Kind kind = Kind::None;
    Key key{};
    WindowCommand command{};

    static KeyAction none() { return KeyAction{}; }
    static KeyAction machine(Key k) { return KeyAction{Kind::Key, k, {}}; }
    static KeyAction ctrl_break() { return KeyAction{Kind::Break, {}, {}}; }
    static KeyAction window(WindowCommand c) { return KeyAction{Kind::Command, {}, c}; }
};

// What a key press does. A held window key acts once, not again on repeat.
KeyAction key_action(const KeyPress& k);

// After the program's end a key closes the window: any key but a modifier
// alone, a held key's repeats and the window's own keys.
bool closes_ended_window(const KeyPress& k);

// Typed text as keys of the machine: each character at its code in the
// machine's character set. Characters the machine has no code for are
// dropped, and so are control codes, which come from key presses instead,
// and malformed UTF-8.
std::vector<Key> keys_from_text(std::string_view utf8);

}  // namespace pc::window
