// The window host: the PC's screen in a desktop window (SDL2). Real time,
// keys from the desktop keyboard (and from --keys at their program times),
// the picture at the display's refresh and at every wait, the bell on the
// sound device, and at the end the last picture kept until the user closes
// the window or presses a key.
#include <SDL.h>
#include <png.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>

#include "fatal_signals.h"
#include "host_base.h"
#include "host_factories.h"
#include "messages.h"
#include "window_files.h"
#include "window_frame.h"
#include "window_keys.h"
#include "window_title.h"
#include "window_sound.h"
#include "window_video.h"

namespace pc {
namespace {

using Steady = std::chrono::steady_clock;
using window::KeyAction;
using window::KeyPress;
using window::NamedKey;
using window::WindowCommand;

// How long the title shows a notice such as the name of a saved picture.
constexpr auto kNoticeTime = std::chrono::seconds(3);
// SDL's event wait counts whole milliseconds and may wake late by about one;
// the last stretch of a wait is slept precisely instead.
constexpr auto kPreciseStretch = std::chrono::milliseconds(2);
// How often the beeper is looked at while it plays.
constexpr auto kBeeperCheck = std::chrono::milliseconds(50);

// --- From SDL's keyboard to the host's key presses --------------------------

NamedKey named_key(SDL_Keycode sym, bool num_lock) {
    switch (sym) {
        case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: return NamedKey::Enter;
        case SDLK_BACKSPACE: return NamedKey::Backspace;
        case SDLK_ESCAPE: return NamedKey::Escape;
        case SDLK_TAB: return NamedKey::Tab;
        case SDLK_UP: return NamedKey::Up;
        case SDLK_DOWN: return NamedKey::Down;
        case SDLK_LEFT: return NamedKey::Left;
        case SDLK_RIGHT: return NamedKey::Right;
        case SDLK_HOME: return NamedKey::Home;
        case SDLK_END: return NamedKey::End;
        case SDLK_PAUSE: return NamedKey::Pause;
        case SDLK_CANCEL: return NamedKey::Cancel;
        case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL: case SDLK_LALT: case SDLK_RALT:
        case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE: case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR:
        case SDLK_SCROLLLOCK: return NamedKey::Modifier;
        default: break;
    }
    if (sym >= SDLK_F1 && sym <= SDLK_F12) {
        return static_cast<NamedKey>(static_cast<int>(NamedKey::F1) + (sym - SDLK_F1));
    }
    // Without Num Lock the keypad is a second set of arrows, as on the PC.
    if (!num_lock) {
        switch (sym) {
            case SDLK_KP_8: return NamedKey::Up;
            case SDLK_KP_2: return NamedKey::Down;
            case SDLK_KP_4: return NamedKey::Left;
            case SDLK_KP_6: return NamedKey::Right;
            case SDLK_KP_7: return NamedKey::Home;
            case SDLK_KP_1: return NamedKey::End;
            default: break;
        }
    }
    return NamedKey::None;
}

KeyPress key_press_of(const SDL_KeyboardEvent& e) {
    KeyPress k;
    const SDL_Keycode sym = e.keysym.sym;
    k.named = named_key(sym, (e.keysym.mod & KMOD_NUM) != 0);
    // SDL names a key that types a character by the layout's character.
    if (k.named == NamedKey::None && (sym & SDLK_SCANCODE_MASK) == 0) k.character = static_cast<char32_t>(sym);
    k.ctrl = (e.keysym.mod & KMOD_CTRL) != 0;
    k.shift = (e.keysym.mod & KMOD_SHIFT) != 0;
    k.alt = (e.keysym.mod & KMOD_ALT) != 0;
    k.repeat = e.repeat != 0;
    return k;
}

bool is_close(const SDL_Event& e) {
    return e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE);
}

bool needs_repaint(const SDL_Event& e) {
    if (e.type == SDL_RENDER_TARGETS_RESET || e.type == SDL_RENDER_DEVICE_RESET) return true;
    if (e.type != SDL_WINDOWEVENT) return false;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED: case SDL_WINDOWEVENT_SIZE_CHANGED: case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN: return true;
        default: return false;
    }
}

// Sleeps until `wake` or until an event arrives, whichever comes first; the
// event, if any, is left in `e` and true returned.
bool wait_for_event(Steady::time_point wake, SDL_Event& e) {
    const Steady::time_point now = Steady::now();
    if (wake <= now) return false;
    if (wake - now <= kPreciseStretch) {
        std::this_thread::sleep_until(wake);
        return false;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now - kPreciseStretch / 2).count();
    return SDL_WaitEventTimeout(&e, static_cast<int>(std::min<std::int64_t>(ms, 1'000'000))) == 1;
}

// Linux lets a sleeping thread wake up to 50 us late by default, to save
// wake-ups; over the thousand short Delays of a long animation that adds up.
void wake_precisely() {
#ifdef __linux__
    prctl(PR_SET_TIMERSLACK, 1UL);
#endif
}

// SDL's wait wakes for its own events only: this thread waits for an ending
// signal (fatal_signals.h) and posts an event, so that the window sees the
// signal at once, however long it would have slept.
class EndingSignalWaker {
public:
    EndingSignalWaker() {
        if (ending_signal_fd() < 0 || pipe2(stop_, O_CLOEXEC) != 0) return;
        thread_ = std::thread([this] { run(); });
    }
    ~EndingSignalWaker() {
        if (!thread_.joinable()) return;
        (void)!::write(stop_[1], "", 1);
        thread_.join();
        close(stop_[0]);
        close(stop_[1]);
    }
    EndingSignalWaker(const EndingSignalWaker&) = delete;
    EndingSignalWaker& operator=(const EndingSignalWaker&) = delete;

private:
    void run() {
        for (;;) {
            pollfd fds[2] = {{ending_signal_fd(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0) continue;
            if (fds[1].revents) return;
            char drop[64];
            while (::read(ending_signal_fd(), drop, sizeof drop) > 0) {
            }
            SDL_Event e{};
            e.type = SDL_USEREVENT;
            SDL_PushEvent(&e);
        }
    }

    int stop_[2] = {-1, -1};
    std::thread thread_;
};

// --- Saving a picture ------------------------------------------------------

// The picture as a PNG file's bytes; empty where libpng cannot make them.
std::string png_bytes(const std::vector<Rgb>& rgb, window::Size size) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size.w);
    image.height = static_cast<png_uint_32>(size.h);
    image.format = PNG_FORMAT_RGB;
    static_assert(sizeof(Rgb) == 3, "Rgb is three packed bytes");
    png_alloc_size_t length = 0;
    std::string bytes;
    if (png_image_write_to_memory(&image, nullptr, &length, 0, rgb.data(), 0, nullptr)) {
        bytes.resize(length);
        if (!png_image_write_to_memory(&image, bytes.data(), &length, 0, rgb.data(), 0, nullptr)) bytes.clear();
    }
    png_image_free(&image);
    return bytes;
}

// The name of a picture saved now: the program and the local time.
std::string screenshot_name_now(const std::string& program) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return window::screenshot_name(program, local);
}

// --- The host -------------------------------------------------------------

// What decides whether the window shows the latest picture.
struct FrameKey {
    std::uint64_t version = ~std::uint64_t{0};
    bool cursor_shown = false;
    int cursor_column = 0, cursor_row = 0;
    friend bool operator==(const FrameKey&, const FrameKey&) = default;
};

class WindowHost final : public HostBase {
public:
    WindowHost(const Options& options, const ProgramInfo& info, std::unique_ptr<window::Video> video)
        : HostBase(options, info), video_(std::move(video)),
          refresh_interval_(std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(
              1.0 / video_->refresh_hz()))),
          started_(Steady::now()) {
        last_paint_ = busy_since_ = last_service_ = started_ - refresh_interval_;
        title_.lesson = info_.lesson ? info_.lesson : "";
        title_.program = run_title();
        title_.speed = options.speed;
        video_->set_title(window::window_title(title_));
        SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
        SDL_StartTextInput();
        wake_precisely();
        show_blank_screen();
        start_program_clock();
    }

    // The program is busy: keep up with the keyboard and show its progress at
    // the display's rate, but paint only once the program has been busy for a
    // whole frame since its last wait, whose picture is still fresh.
    void present(const Machine& m, KeyPort& keys) override {
        // Keys and a Break typed while the program is busy go into the
        // machine as they arrive: Break must be seen at the next text output
        // even by a program that never waits.
        ring_bells(m);
        const Steady::time_point now = Steady::now();
        if (now - last_service_ >= refresh_interval_) service(m, keys);
        if (now - std::max(last_paint_, busy_since_) >= refresh_interval_ && !is_painted(m)) paint(m);
    }

    // A run that a signal or the close button ended closes the window; any
    // other end keeps the last picture.
    int finish(const Machine& m, int exit_code) override {
        const int code = finish_run(m, exit_code,
                                    formatted(_(", %llu frames shown"), static_cast<unsigned long long>(frames_)) +
                                        key_to_screen_figures());
        if (!closed_ && !ending_signal()) keep_last_picture(m, exit_code);
        return code;
    }

private:
    // The PC's screen as it is switched on, black, shown before the program
    // starts: the first frame a renderer draws costs what setting it up does
    // (Mesa's OpenGL: about 30 ms), and that is no part of the run, whose
    // clock starts after it.
    void show_blank_screen() {
        const auto switched_on = std::make_unique<Machine>();
        video_->show(render_picture(*switched_on), std::nullopt, true);
    }

    // --- Waiting ----------------------------------------------------------

    // The end is the timeline's, fixed at the call, so that painting the
    // picture counts as part of the wait; the speed keys move it.
    void wait_real(const Machine& m, KeyPort& keys, const Timeline& timeline, bool until_key) override {
        start_wait(m, keys);
        while (!(until_key && (m.key_waiting() || m.break_pending())) && Steady::now() < wait_end(timeline)) {
            wait_a_while(m, keys, wait_end(timeline));
        }
        busy_since_ = Steady::now();
    }

    double poll_real_ms() const override { return std::chrono::duration<double, std::milli>(refresh_interval_).count(); }

    // Shows the picture the program leaves on the screen as it starts to
    // wait, at most once a refresh of the display: waits shorter than that
    // (a fast speed) leave the painting to a later one.
    void start_wait(const Machine& m, KeyPort& keys) {
        service(m, keys);
        paint_when_due(m);
    }

    void paint_when_due(const Machine& m) {
        if (!is_painted(m) && Steady::now() >= next_paint()) paint(m);
    }

    Steady::time_point next_paint() const { return last_paint_ + refresh_interval_; }

    // Sleeps until `end`, or less when a key, the blink or a notice needs
    // the host sooner; then deals with what came.
    void wait_a_while(const Machine& m, KeyPort& keys, Steady::time_point end) {
        SDL_Event e;
        if (wait_for_event(std::min(end, next_wake(m)), e)) handle(e, m, keys);
        service(m, keys);
        paint_when_due(m);
    }

    Steady::time_point next_wake(const Machine& m) const {
        Steady::time_point wake = Steady::time_point::max();
        if (!is_painted(m)) wake = next_paint();
        if (m.cursor_visible()) {
            wake = std::min(wake, started_ + std::chrono::milliseconds(window::next_cursor_change(ms_since_start())));
        }
        if (!title_.notice.empty()) wake = std::min(wake, notice_until_);
        if (beeper_.playing()) wake = std::min(wake, Steady::now() + kBeeperCheck);
        return wake;
    }

    // --- Events -----------------------------------------------------------

    // Takes in everything that has arrived: the window's events (keys typed,
    // which go into the machine at once), the bells written; a closed window
    // ends the run like a Break. Scripted keys come at the end of a wait, on
    // the program's time.
    void service(const Machine& m, KeyPort& keys) {
        last_service_ = Steady::now();
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e, m, keys);
        ring_bells(m);
        beeper_.idle();
        expire_notice();
        if (closed_) throw ProgramEnd{255};
        end_if_signalled();
    }

    void ring_bells(const Machine& m) {
        if (m.bells() == bells_heard_) return;
        beeper_.beep(m.bells() - bells_heard_);
        bells_heard_ = m.bells();
    }

    void handle(const SDL_Event& e, const Machine& m, KeyPort& keys) {
        if (is_close(e)) closed_ = true;
        if (needs_repaint(e)) repaint_ = true;
        if (e.type == SDL_TEXTINPUT) {
            for (const Key k : window::keys_from_text(e.text.text)) {
                keys.push_key(k);
                note_key_arrival(m);
            }
        }
        if (e.type != SDL_KEYDOWN) return;
        const KeyAction action = window::key_action(key_press_of(e.key));
        switch (action.kind) {
            case KeyAction::Kind::Key:
                keys.push_key(action.key);
                note_key_arrival(m);
                break;
            case KeyAction::Kind::Break: keys.press_break(); break;
            case KeyAction::Kind::Command: command(action.command, m); break;
            case KeyAction::Kind::None: break;
        }
    }

    void command(WindowCommand c, const Machine& m) {
        switch (c) {
            case WindowCommand::ToggleFullScreen:
                video_->toggle_full_screen();
                repaint_ = true;
                break;
            case WindowCommand::SaveScreenshot: save_screenshot(m); break;
            case WindowCommand::SpeedUp:
            case WindowCommand::SpeedDown:
                if (title_.ended) break;
                set_speed(window::next_speed(speed(), c == WindowCommand::SpeedUp));
                title_.speed = speed();
                video_->set_title(window::window_title(title_));
                break;
        }
    }

    // F12: the picture in the user's pictures folder, under a name of its
    // own; where it went, in the title for a while and on standard error.
    void save_screenshot(const Machine& m) {
        const Picture picture = render_picture(m);
        const window::Size size = window::screenshot_size(window::Size{picture.width, picture.height}, options_.aspect);
        const std::string folder = window::pictures_folder();
        const std::string name = screenshot_name_now(info_.name);
        const std::string bytes = png_bytes(window::scale_picture(picture, size), size);
        std::string error = _("cannot make the picture");
        const std::string saved = bytes.empty() ? "" : window::save_new_file(folder, name, bytes, error);
        const std::string notice = saved.empty() ? formatted(_("cannot save %s in %s: %s"), name.c_str(), folder.c_str(), error.c_str())
                                                 : formatted(_("saved %s"), saved.c_str());
        std::fprintf(stderr, "%s: %s\n", info_.name, notice.c_str());
        show_notice(notice);
    }

    void show_notice(const std::string& notice) {
        title_.notice = notice;
        notice_until_ = Steady::now() + kNoticeTime;
        video_->set_title(window::window_title(title_));
    }

    void expire_notice() {
        if (title_.notice.empty() || Steady::now() < notice_until_) return;
        title_.notice.clear();
        video_->set_title(window::window_title(title_));
    }

    // --- Painting ---------------------------------------------------------

    std::int64_t ms_since_start() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - started_).count();
    }

    FrameKey frame_key(const Machine& m) const {
        FrameKey k;
        k.version = m.version();
        if (m.cursor_visible() && window::cursor_phase_shown(ms_since_start())) {
            k.cursor_shown = true;
            k.cursor_column = m.cursor_column();
            k.cursor_row = m.cursor_row();
        }
        return k;
    }

    bool is_painted(const Machine& m) const { return !repaint_ && frame_key(m) == painted_; }

    // A blink of the cursor alone shows the last picture again.
    void paint(const Machine& m) {
        const FrameKey key = frame_key(m);
        std::optional<window::Video::Cursor> cursor;
        if (key.cursor_shown) {
            const int colour = m.cell(key.cursor_column, key.cursor_row).attr & 0x0F;
            cursor = window::Video::Cursor{key.cursor_column, key.cursor_row, m.palette_colour(colour)};
        }
        if (!repaint_ && key.version == painted_.version) video_->show_again(cursor);
        else video_->show(render_picture(m), cursor, repaint_);
        painted_ = key;
        repaint_ = false;
        last_paint_ = Steady::now();
        ++frames_;
        note_keys_shown(key.version);
    }

    // --- Key to screen ----------------------------------------------------

    // A key typed into the window is shown by the first picture painted
    // after the screen changed since the key came (its echo, at a prompt).
    void note_key_arrival(const Machine& m) { keys_unseen_.push_back({Steady::now(), m.version()}); }

    void note_keys_shown(std::uint64_t version_shown) {
        const Steady::time_point now = Steady::now();
        std::erase_if(keys_unseen_, [&](const KeyArrival& k) {
            if (version_shown <= k.version) return false;
            key_to_screen_us_.push_back(std::chrono::duration_cast<std::chrono::microseconds>(now - k.at).count());
            return true;
        });
    }

    std::string key_to_screen_figures() const {
        const window::Latencies l = window::summarize_latencies(key_to_screen_us_);
        if (l.count == 0) return "";
        return formatted(_(", key to screen: median %.1f ms, longest %.1f ms (%llu keys)"), l.median_us / 1000.0,
                         l.longest_us / 1000.0, static_cast<unsigned long long>(l.count));
    }

    // --- The end ----------------------------------------------------------

    // The window is the PC's screen: the last picture stays, and the title
    // says that the program has ended, until the window is closed or a key
    // is pressed. Keys typed before the end were meant for the program and
    // close nothing. An ending signal now closes the window as a key does:
    // the run is over, its files are in place, and the status is the
    // program's own.
    void keep_last_picture(const Machine& m, int exit_code) {
        ring_bells(m);
        title_.ended = true;
        title_.exit_code = exit_code;
        video_->set_title(window::window_title(title_));
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
        repaint_ = true;
        bool done = false;
        while (!done) {
            if (!is_painted(m)) paint(m);
            SDL_Event e;
            const bool got = wait_for_event(next_wake(m), e);
            if (ending_signal()) {
                forget_ending_signal();
                return;
            }
            if (!got) {
                expire_notice();
                beeper_.idle();
                continue;
            }
            done = is_close(e) || (e.type == SDL_KEYDOWN && window::closes_ended_window(key_press_of(e.key)));
            if (needs_repaint(e)) repaint_ = true;
            if (e.type == SDL_KEYDOWN) {
                const KeyAction action = window::key_action(key_press_of(e.key));
                if (action.kind == KeyAction::Kind::Command) command(action.command, m);
            }
        }
    }

    std::unique_ptr<window::Video> video_;
    EndingSignalWaker waker_;
    window::Beeper beeper_;
    window::TitleState title_;
    Steady::duration refresh_interval_;
    Steady::time_point started_;

    Steady::time_point last_paint_, busy_since_, last_service_;
    Steady::time_point notice_until_;
    FrameKey painted_;
    bool repaint_ = true;
    bool closed_ = false;
    std::uint64_t bells_heard_ = 0;
    std::uint64_t frames_ = 0;
    struct KeyArrival {
        Steady::time_point at;
        std::uint64_t version;  // of the screen when the key came
    };
    std::vector<KeyArrival> keys_unseen_;
    std::vector<std::int64_t> key_to_screen_us_;
};

bool named(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// The SDL drivers of the displays that the environment names. Left to
// itself, SDL would go on to draw off screen, or take over the console.
std::string display_drivers() {
    std::string drivers;
    if (named("DISPLAY")) drivers = "x11";
    if (named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

}  // namespace

std::unique_ptr<Host> make_window_host(const Options& options, const ProgramInfo& info, std::string& error) {
    // SDL_VIDEODRIVER, when set, chooses for itself (say "dummy" for tests).
    if (!named("SDL_VIDEODRIVER")) {
        const std::string drivers = display_drivers();
        if (drivers.empty()) {
            error = _("cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)");
            return nullptr;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    // SIGTERM and SIGINT end the run as the other ending signals do
    // (fatal_signals.h), not as a click on the close button: SDL keeps out.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The first picture is the 80x25 text screen, 640x200.
    auto video = window::Video::open(info.name, window::Size{640, 200}, options.aspect, error);
    if (!video) {
        if (named("DISPLAY")) error += std::string(" (DISPLAY=") + std::getenv("DISPLAY") + ")";
        return nullptr;
    }
#ifdef PC_ICON_PREFIX
    // The menu's icon, where the package (or the build) put it.
    if (const auto icon = window::read_icon(window::icon_path(PC_ICON_PREFIX, info.name))) {
        video->set_icon(icon->rgba, icon->size);
    }
#endif
    return std::make_unique<WindowHost>(options, info, std::move(video));
}

extern "C" const HostFactory pc_window_host_factory = make_window_host;

}  // namespace pc
