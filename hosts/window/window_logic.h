// What the window host computes without SDL: the frame of the old monitor in
// a window of any size, the sizes of the window and of its pictures, the
// keys of a desktop keyboard as the PC's keyboard delivered them, the typed
// text as codes of the machine's character set, the speed steps, the cursor
// blink and the window title. Header only and free of SDL, so that it can be
// tested on its own and built where SDL is missing.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "font8x8.h"
#include "options.h"
#include "machine.h"
#include "picture.h"

namespace pc::window {

struct Size {
    int w = 0, h = 0;
    friend bool operator==(Size, Size) = default;
};

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(Rect, Rect) = default;
};

// ---------------------------------------------------------------------------
// The picture's frame
//
// The old monitor showed every mode in the same 4:3 frame, so a 640x200 pixel
// was 2.4 times as tall as wide and a 320x200 pixel 1.2 times. With square
// pixels the frame has the proportions of the raster itself.

// Width and height of the frame, as a ratio.
inline Size frame_proportions(Size picture, Aspect aspect) {
    if (aspect == Aspect::Monitor) return Size{4, 3};
    return picture;
}

// The largest frame of the right proportions inside `output`, centred, the
// rest left as black bars. Empty when the output is.
inline Rect frame_rect(Size output, Size picture, Aspect aspect) {
    if (output.w <= 0 || output.h <= 0 || picture.w <= 0 || picture.h <= 0) return Rect{};
    const Size p = frame_proportions(picture, aspect);
    const std::int64_t ow = output.w, oh = output.h;
    Rect r;
    if (ow * p.h <= oh * p.w) {  // the width is the limit
        r.w = output.w;
        r.h = static_cast<int>((ow * p.h + p.w / 2) / p.w);
    } else {
        r.h = output.h;
        r.w = static_cast<int>((oh * p.w + p.h / 2) / p.h);
    }
    r.x = (output.w - r.w) / 2;
    r.y = (output.h - r.h) / 2;
    return r;
}

// The share of the usable desktop that a new window may take, in tenths.
inline constexpr int kDesktopShareTenths = 9;

// The size a window opens at: a whole multiple of the frame's unit (320x240
// for the monitor's frame, the raster for square pixels), the largest that
// takes at most 90% of the usable desktop each way; on a desktop too small
// even for one unit, the frame that fits that 90%.
inline Size initial_window_size(Size desktop, Size picture, Aspect aspect) {
    const Size unit = aspect == Aspect::Monitor ? Size{320, 240} : picture;
    const Size room{desktop.w * kDesktopShareTenths / 10, desktop.h * kDesktopShareTenths / 10};
    int k = 1;
    while (unit.w * (k + 1) <= room.w && unit.h * (k + 1) <= room.h) ++k;
    if (unit.w <= room.w && unit.h <= room.h) return Size{unit.w * k, unit.h * k};
    const Rect fit = frame_rect(room, picture, aspect);
    return Size{fit.w > 0 ? fit.w : unit.w, fit.h > 0 ? fit.h : unit.h};
}

// Sharp scaling: the raster is first enlarged by whole factors with nearest
// neighbour to at least the frame's size, then brought to the frame by linear
// filtering. Every edge stays sharp, blurred over at most one screen pixel,
// and all pixels of a row or column come out the same size.
inline Size prescale_size(Size picture, Rect frame) {
    const auto factor = [](int to, int from) { return to <= from ? 1 : (to + from - 1) / from; };
    return Size{picture.w * factor(frame.w, picture.w), picture.h * factor(frame.h, picture.h)};
}

// The size of a saved picture: the monitor's frame at 1600x1200 (a 320x200
// pixel exactly 5x6, a 640x200 pixel 2.5x6), or square pixels 1280 wide.
inline Size screenshot_size(Size picture, Aspect aspect) {
    if (aspect == Aspect::Monitor) return Size{1600, 1200};
    const int k = picture.w > 0 ? 1280 / picture.w : 1;
    return Size{picture.w * k, picture.h * k};
}

// How much of each source pixel one output pixel covers, along one axis, in
// units of 1/out of a source pixel; the weights of every output pixel add up
// to `from`.
struct Coverage {
    int first = 0;             // first source pixel
    std::vector<int> weights;  // from `first` on
};

inline std::vector<Coverage> axis_coverage(int from, int out) {
    std::vector<Coverage> axis(static_cast<std::size_t>(out));
    for (int i = 0; i < out; ++i) {
        // Output pixel i spans [i*from, (i+1)*from) and source pixel j spans
        // [j*out, (j+1)*out), both in units of 1/(from*out) of the whole.
        const std::int64_t lo = std::int64_t{i} * from, hi = lo + from;
        Coverage& c = axis[static_cast<std::size_t>(i)];
        c.first = static_cast<int>(lo / out);
        for (std::int64_t j = c.first; j * out < hi; ++j) {
            const std::int64_t start = std::max(lo, j * out), end = std::min(hi, (j + 1) * out);
            c.weights.push_back(static_cast<int>(end - start));
        }
    }
    return axis;
}

// The picture in RGB at `out`, each output pixel the area-weighted mean of the
// source pixels it covers (rounded to nearest): sharp, with no gaps or
// doubled rows, and exact where the factors are whole.
inline std::vector<Rgb> scale_picture(const Picture& picture, Size out) {
    const std::vector<Coverage> xs = axis_coverage(picture.width, out.w);
    const std::vector<Coverage> ys = axis_coverage(picture.height, out.h);
    const std::int64_t total = std::int64_t{picture.width} * picture.height;
    std::vector<Rgb> rgb;
    rgb.reserve(static_cast<std::size_t>(out.w) * static_cast<std::size_t>(out.h));
    for (const Coverage& cy : ys) {
        for (const Coverage& cx : xs) {
            std::array<std::int64_t, 3> sum{};
            for (std::size_t dy = 0; dy < cy.weights.size(); ++dy) {
                const std::size_t row = static_cast<std::size_t>(cy.first) + dy;
                for (std::size_t dx = 0; dx < cx.weights.size(); ++dx) {
                    const std::size_t column = static_cast<std::size_t>(cx.first) + dx;
                    const Rgb c = picture.palette[picture.index[row * static_cast<std::size_t>(picture.width) + column]];
                    const std::int64_t w = std::int64_t{cy.weights[dy]} * cx.weights[dx];
                    sum[0] += w * c.r;
                    sum[1] += w * c.g;
                    sum[2] += w * c.b;
                }
            }
            const auto mean = [total](std::int64_t s) { return static_cast<std::uint8_t>((s + total / 2) / total); };
            rgb.push_back(Rgb{mean(sum[0]), mean(sum[1]), mean(sum[2])});
        }
    }
    return rgb;
}

// ---------------------------------------------------------------------------
// The cursor
//
// The adapter's text cursor is an underline on the two bottom scan lines of
// the cell, in the cell's foreground colour, blinking at 1/16 of the 60 Hz
// frame rate: 8 frames shown, 8 hidden.

inline constexpr int kCursorBlinkMs = 133;

inline bool cursor_phase_shown(std::int64_t ms_since_start) { return (ms_since_start / kCursorBlinkMs) % 2 == 0; }

// Milliseconds since the start at which the blink next changes.
inline std::int64_t next_cursor_change(std::int64_t ms_since_start) {
    return (ms_since_start / kCursorBlinkMs + 1) * kCursorBlinkMs;
}

// Where the underline of the cell (column, row) lies in the window: the
// cell's two bottom scan lines, mapped onto the frame as the raster is.
inline Rect cursor_rect(Rect frame, Size picture, int column, int row) {
    if (picture.w <= 0 || picture.h <= 0) return Rect{};
    const auto across = [&](int x) { return frame.x + static_cast<int>(std::int64_t{x} * frame.w / picture.w); };
    const auto down = [&](int y) { return frame.y + static_cast<int>(std::int64_t{y} * frame.h / picture.h); };
    const int left = across((column - 1) * 8), right = across(column * 8);
    const int top = down((row - 1) * 8 + 6), bottom = down(row * 8);
    return Rect{left, top, right - left, bottom - top};
}

// ---------------------------------------------------------------------------
// Keys
//
// A desktop key press arrives as a key (with the modifiers held) and, for
// keys that type a character, as text as well. Characters are taken from the
// text, so that the user's keyboard layout decides them; the key press gives
// only what types no character: Enter, Backspace, Esc, Tab, Ctrl with a
// letter, the extended keys, Ctrl-Break and the window's own keys.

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

namespace detail {

inline KeyAction window_key(const KeyPress& k) {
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
inline bool is_break(const KeyPress& k) {
    if (!k.ctrl) return false;
    if (k.named == NamedKey::Pause || k.named == NamedKey::Cancel) return true;
    return k.shift && !k.alt && k.named == NamedKey::None && k.character == U'b';
}

// The keys that type no character, as the PC's keyboard gave them: Ctrl+Enter
// is a line feed and Ctrl+Backspace a delete there.
inline KeyAction control_key(const KeyPress& k) {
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
inline KeyAction ctrl_letter(const KeyPress& k) {
    if (!k.ctrl || k.alt || k.named != NamedKey::None) return KeyAction::none();
    if (k.character < U'a' || k.character > U'z') return KeyAction::none();
    return KeyAction::machine(Key::character(static_cast<std::uint8_t>(k.character - U'a' + 1)));
}

}  // namespace detail

// What a key press does. A held window key acts once, not again on repeat.
inline KeyAction key_action(const KeyPress& k) {
    const KeyAction own = detail::window_key(k);
    if (own.kind != KeyAction::Kind::None) return k.repeat ? KeyAction::none() : own;
    if (detail::is_break(k)) return KeyAction::ctrl_break();
    const KeyAction control = detail::control_key(k);
    if (control.kind != KeyAction::Kind::None) return control;
    return detail::ctrl_letter(k);
}

// After the program's end a key closes the window: any key but a modifier
// alone, a held key's repeats and the window's own keys.
inline bool closes_ended_window(const KeyPress& k) {
    if (k.named == NamedKey::Modifier || k.repeat) return false;
    return detail::window_key(k).kind == KeyAction::Kind::None;
}

// The Unicode code points of UTF-8 text; a malformed sequence gives nothing.
inline std::vector<char32_t> decode_utf8(std::string_view text) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) {
            ++i;
            continue;
        }
        char32_t u = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int n = 1; n < length; ++n) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(n)]);
            valid = valid && (next & 0xC0) == 0x80;
            u = (u << 6) | (next & 0x3F);
        }
        i += valid ? static_cast<std::size_t>(length) : 1;
        if (valid) out.push_back(u);
    }
    return out;
}

// Typed text as keys of the machine: each character at its code in the
// machine's character set. Characters the machine has no code for are
// dropped, and so are control codes, which come from key presses instead.
inline std::vector<Key> keys_from_text(std::string_view utf8) {
    std::vector<Key> keys;
    for (const char32_t u : decode_utf8(utf8)) {
        const int code = unicode_to_code(u);
        if (code < 32 || code == 127) continue;
        keys.push_back(Key::character(static_cast<std::uint8_t>(code)));
    }
    return keys;
}

// ---------------------------------------------------------------------------
// Speed, title and file names

inline constexpr double kMinSpeed = 0.1;
inline constexpr double kMaxSpeed = 100.0;

// The speed keys step through the powers of two between the limits, with the
// limits themselves as the last steps, so that 1 is always on the way.
inline double next_speed(double speed, bool faster) {
    static constexpr std::array<double, 12> kSteps = {0.1, 0.125, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64, 100};
    if (faster) {
        for (const double s : kSteps) {
            if (s > speed) return s;
        }
        return kMaxSpeed;
    }
    for (auto s = kSteps.rbegin(); s != kSteps.rend(); ++s) {
        if (*s < speed) return *s;
    }
    return kMinSpeed;
}

struct TitleState {
    std::string program;
    double speed = 1.0;
    bool ended = false;
    int exit_code = 0;
    std::string notice;  // shown for a while after an action, e.g. a saved picture
};

// "galton", "galton - speed 2x", "galton - program ended, exit code 255", and
// any notice after a further " - ".
inline std::string window_title(const TitleState& s) {
    std::string title = s.program;
    if (s.ended) {
        title += " - program ended";
        if (s.exit_code != 0) title += ", exit code " + std::to_string(s.exit_code);
    } else if (s.speed != 1.0) {
        char speed[32];
        std::snprintf(speed, sizeof speed, " - speed %gx", s.speed);
        title += speed;
    }
    if (!s.notice.empty()) title += " - " + s.notice;
    return title;
}

// "galton-20261222-101502.png" for a picture saved at that local time.
inline std::string screenshot_name(const std::string& program, const std::tm& local) {
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d.png", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return program + stamp;
}

}  // namespace pc::window
