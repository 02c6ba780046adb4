#include "window_keys.h"

#include "font8x8.h"
#include "utf8.h"

namespace pc::window {
namespace {

KeyAction window_key(const KeyPress& k) {
    if (k.named == NamedKey::F11 || (k.named == NamedKey::Enter && k.alt)) {
        return KeyAction::window(WindowCommand::ToggleFullScreen);
    }
    if (k.named == NamedKey::F12) return KeyAction::window(WindowCommand::SaveScreenshot);
    if (k.ctrl && k.shift && k.named == NamedKey::Up) return KeyAction::window(WindowCommand::SpeedUp);
    if (k.ctrl && k.shift && k.named == NamedKey::Down) return KeyAction::window(WindowCommand::SpeedDown);
    return KeyAction::none();
}

// Ctrl+Pause is the PC's Ctrl-Break; Ctrl+Shift+B stands in for it on
// keyboards without a Pause key.
bool is_break(const KeyPress& k) {
    if (!k.ctrl) return false;
    if (k.named == NamedKey::Pause || k.named == NamedKey::Cancel) return true;
    return k.shift && !k.alt && k.named == NamedKey::None && k.character == U'b';
}

// The keys that type no character, as the PC's keyboard gave them: Ctrl+Enter
// is a line feed and Ctrl+Backspace a delete there.
KeyAction control_key(const KeyPress& k) {
    switch (k.named) {
        case NamedKey::Enter: return KeyAction::machine(Key::character(k.ctrl ? 10 : 13));
        case NamedKey::Backspace: return KeyAction::machine(Key::character(k.ctrl ? 127 : 8));
        case NamedKey::Escape: return KeyAction::machine(Key::character(27));
        case NamedKey::Tab: return KeyAction::machine(Key::character(9));
        case NamedKey::Up: return KeyAction::machine(Key::extended_key(scan::kUp));
        case NamedKey::Down: return KeyAction::machine(Key::extended_key(scan::kDown));
        case NamedKey::Left: return KeyAction::machine(Key::extended_key(scan::kLeft));
        case NamedKey::Right: return KeyAction::machine(Key::extended_key(scan::kRight));
        case NamedKey::Home: return KeyAction::machine(Key::extended_key(scan::kHome));
        case NamedKey::End: return KeyAction::machine(Key::extended_key(scan::kEnd));
        default: break;
    }
    if (k.named >= NamedKey::F1 && k.named <= NamedKey::F10) {
        const int n = static_cast<int>(k.named) - static_cast<int>(NamedKey::F1);
        return KeyAction::machine(Key::extended_key(static_cast<std::uint8_t>(scan::kF1 + n)));
    }
    return KeyAction::none();
}

// Ctrl with a letter gives the codes 1 to 26 and types no text. Ctrl with Alt
// is AltGr on some systems, which types its character as text instead.
KeyAction ctrl_letter(const KeyPress& k) {
    if (!k.ctrl || k.alt || k.named != NamedKey::None) return KeyAction::none();
    if (k.character < U'a' || k.character > U'z') return KeyAction::none();
    return KeyAction::machine(Key::character(static_cast<std::uint8_t>(k.character - U'a' + 1)));
}

}  // namespace

KeyAction key_action(const KeyPress& k) {
    const KeyAction own = window_key(k);
    if (own.kind != KeyAction::Kind::None) return k.repeat ? KeyAction::none() : own;
    if (is_break(k)) return KeyAction::ctrl_break();
    const KeyAction control = control_key(k);
    if (control.kind != KeyAction::Kind::None) return control;
    return ctrl_letter(k);
}

bool closes_ended_window(const KeyPress& k) {
    if (k.named == NamedKey::Modifier || k.repeat) return false;
    return window_key(k).kind == KeyAction::Kind::None;
}

std::vector<Key> keys_from_text(std::string_view utf8) {
    std::vector<Key> keys;
    for (const char32_t u : utf8::decode(utf8)) {
        const int code = unicode_to_code(u);
        if (code < 32 || code == 127) continue;
        keys.push_back(Key::character(static_cast<std::uint8_t>(code)));
    }
    return keys;
}

}  // namespace pc::window
