// The terminal host: the PC's screen in a text terminal, also over SSH.
//
// The text screen is drawn as text in the colours of its attributes, with
// the terminal's own cursor at the cursor's cell. A graphics screen is drawn
// by libchafa, as an image where the terminal takes one (kitty, sixel,
// iTerm2), otherwise as symbols with the characters of the text grid written
// over them as text. Only cells that changed are written, at most about 30
// times a second, and every picture that stays on screen for a frame or more
// is shown. In a terminal larger than the picture, the picture stands in
// the middle with the PC's black border around it, as on a monitor. Keys
// come from the terminal in raw mode and from the key script;
// time is the run's timeline (--speed). At the end the last picture stays, the
// prompt returns below it and the terminal is as it was.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display.h"
#include "fatal_signals.h"
#include "host_base.h"
#include "host_factories.h"
#include "messages.h"
#include "terminal_charset.h"
#include "terminal_image.h"
#include "terminal_keys.h"
#include "terminal_pace.h"
#include "terminal_painter.h"
#include "terminal_picture.h"
#include "terminal_screen.h"
#include "terminal_tty.h"
#include "utf8.h"

namespace pc {
namespace {

using Steady = std::chrono::steady_clock;

// About 30 pictures a second; a KeyPressed poll that finds no key lets as
// much time pass.
constexpr auto kFrameInterval = std::chrono::milliseconds(33);
// Most bells sounded at once: a burst of them is one long beep anyway.
constexpr std::uint64_t kMaxBellsAtOnce = 3;

constexpr const char* kBeginUpdate = "\x1b[?2026h";  // terminals that know it show the frame at once
constexpr const char* kEndUpdate = "\x1b[?2026l";
// The last picture's time to reach the terminal at a normal end; what
// Ctrl+Z lets the terminal take before it stops the run.
constexpr std::chrono::milliseconds kLastPictureTimeout{10'000};
constexpr std::chrono::milliseconds kSuspendFlushTimeout{200};
// What Ctrl-Break lets the last picture take.
constexpr std::chrono::milliseconds kBreakFlushTimeout{50};
// The exit code of Ctrl-Break.
constexpr int kBreakExitCode = 255;
// How long the terminal has to answer the queries at the start. Terminals
// answer at once; over SSH the answer takes a round trip, which a distant
// link makes long.
constexpr std::chrono::milliseconds kQueryTimeout = AnswerPacer::kAnswerLimit;

// Moves what the terminal shows into its scrollback: from the bottom row,
// as many line feeds as it has rows, then the cursor home.
std::string scroll_away(int rows) {
    std::string bytes = "\x1b[0m\x1b[" + std::to_string(std::max(rows, 1)) + ";1H";
    bytes.append(static_cast<std::size_t>(std::max(rows, 1)), '\n');
    return bytes + "\x1b[H";
}
constexpr const char* kHideCursor = "\x1b[?25l";
// The title through OSC 2, the terminal's own title kept on its title stack
// (XTWINOPS 22/23, both the icon's and the window's title: tmux ignores the
// forms without the 0) and given back at every end, in the exit sequence;
// terminals without a stack ignore those two.
constexpr const char* kPushTitle = "\x1b[22;0t";
constexpr const char* kPopTitle = "\x1b[23;0t";
// What gives the terminal back before any picture (as the device's own).
constexpr const char* kPlainExit = "\x18\x1b\\\x1b[?2026l\x1b[0m\x1b[?25h\r\n";

class TerminalHost final : public HostBase {
public:
    TerminalHost(const Options& options, const ProgramInfo& info)
        : HostBase(options, info) {}

    ~TerminalHost() override { device_.leave_raw_mode(); }

    bool start(std::string& error) {
        if (!device_.enter_raw_mode(error)) return false;
        size_ = device_.size();
        choose_graphics_mode();
        abilities_.ascii = !charset_.utf8();
        abilities_.images_fill_cells = environment_fills_image_cells();
        room_line_ = room_line_painter();
        text_ = text_painter(abilities_, charset_);
        graphics_ = graphics_painter(abilities_, charset_);
        canvas_.pixels = abilities_.pixels;
        device_.queue(std::string(kHideCursor) + scroll_away(size_.rows));
        // A run with a chosen seed says it, so that it can be repeated.
        set_title();
        hand_on_exit_sequence(kPlainExit);
        // The wait for the terminal's answer (a whole timeout where none
        // comes) is no part of the run.
        start_program_clock();
        follow_the_size_with_the_clock();
        return true;
    }

    // Asks the terminal what it can show and how large (its cells, its
    // largest sixel picture), where that is worth a wait; keys typed
    // meanwhile are kept.
    void choose_graphics_mode() {
        const bool ask = terminal_worth_asking(options_.terminal_graphics, std::getenv("TERM"),
                                               believable_cell(size_.cell_width, size_.cell_height));
        std::optional<TerminalReplies> replies;
        // The device attributes are asked for in every mode where the
        // terminal answers: an answer says that the pictures can be paced.
        if (terminal_answers(std::getenv("TERM"))) {
            const bool kitty_query = !multiplexer_in_between(std::getenv("TERM"), std::getenv("TMUX"), std::getenv("STY"));
            const Steady::time_point asked = Steady::now();
            replies = parse_terminal_replies(device_.ask(ask ? terminal_queries(kitty_query) : device_attributes_query(),
                                                         kQueryTimeout, replies_complete));
            pacer_ = AnswerPacer(replies->answered, Steady::now() - asked);
            for (const char c : replies->typed) decoder_.feed(static_cast<std::uint8_t>(c), typed_);
            // An answer that the timeout cut short waits for its rest as any
            // sequence does, where it was dropped at the first read and its
            // rest ("16;22;28c" of a sixel terminal's DA1) came as keys.
            if (decoder_.pending()) {
                escape_deadline_ = Steady::now() + std::chrono::milliseconds(TerminalKeyDecoder::kEscapeTimeoutMs);
            }
        }
        const GraphicsChoice choice = choose_graphics(options_.terminal_graphics, options_.terminal_symbols,
                                                      replies && ask ? &*replies : nullptr, detect_terminal_abilities(),
                                                      environment_draws_sextants());
        abilities_ = choice.abilities;
        if (replies) replies_ = *replies;
        graphics_reason_ = choice.reason;
    }

    // Output goes on at full speed; the terminal sees a picture once a
    // frame. A program that waits often (an animation with its delays) has
    // its pictures drawn in the waits, where drawing costs it no time.
    void present(const Machine& m, KeyPort& keys) override {
        // Keys and a Break typed while the program is busy go into the
        // machine as they arrive: Ctrl+C must stop even a program that never
        // waits.
        sound_bells(m);
        end_if_signalled();
        const Steady::time_point now = Steady::now();
        if (now >= next_input_check_) {
            next_input_check_ = now + kFrameInterval;
            device_.pump();
            take_events();
            read_input(now);
            pause_while_too_small(m, keys);
            deliver_keys(keys);
        }
        if (now >= next_frame_ && now - last_wait_end_ >= kFrameInterval && may_draw(m)) draw(m);
    }

    int finish(const Machine& m, int exit_code) override {
        clock_.pause();  // the last picture and the terminal given back are no part of the run's time
        if (ending_signal() == SIGHUP) {
            // The terminal is gone: nothing is written to it or waited for.
            device_.drop_queued();
            device_.abandon();
            return finish_run(m, exit_code);
        }
        sound_bells(m);
        take_events();
        if (exit_code == 128 + SIGHUP) {
            device_.forget_terminal();  // its input closed: it is gone, nothing is written to it or waited for
        } else if (ended_at_once(exit_code)) {
            // What is queued is dropped (the exit sequence ends what was cut
            // short); the last picture goes out if the link takes it at once.
            if (device_.drop_queued()) device_.queue(end_of_any_image(abilities_.pixels));
            if (needs_draw(m)) draw(m);
            device_.flush(kBreakFlushTimeout);
            device_.drop_queued();
        } else {
            // The last picture stays: it is written whole, whatever the link.
            device_.flush(kLastPictureTimeout);
            if (needs_draw(m)) draw(m);
            device_.flush(kLastPictureTimeout);
        }
        wait_for_answers();
        device_.leave_raw_mode();  // writes the exit sequence: below the picture, colours reset, cursor shown
        return finish_run(m, exit_code,
                          formatted(_(", %llu pictures, %llu bytes to the terminal, graphics: %s (%s)"),
                                    static_cast<unsigned long long>(pictures_),
                                    static_cast<unsigned long long>(bytes_written_), protocol_name(abilities_.pixels),
                                    graphics_reason_.c_str()));
    }

private:
    double poll_real_ms() const override { return std::chrono::duration<double, std::milli>(kFrameInterval).count(); }

    // The one waiting loop: keeps the screen up to date, takes keys from the
    // terminal, follows resizes, and sleeps in poll() until the next thing to
    // do. Returns at the end of the timeline's wait (which Ctrl+Z moves on by
    // the time stopped), or with `until_key` as soon as a key or a Break is
    // in the machine.
    void wait_real(const Machine& m, KeyPort& keys, const Timeline& timeline, bool until_key) override {
        struct NoteEnd {
            Steady::time_point& at;
            ~NoteEnd() { at = Steady::now(); }
        } note_end{last_wait_end_};
        for (;;) {
            end_if_signalled();
            deliver_keys(keys);
            take_events();
            pause_while_too_small(m, keys);
            const Steady::time_point until = wait_end(timeline);
            const Steady::time_point now = Steady::now();
            if (now >= next_frame_ && may_draw(m)) draw(m);
            if (until_key && (m.key_waiting() || m.break_pending())) return;
            if (now >= until) return;
            if (until_key && input_closed_ && time_.script().exhausted() && until == Steady::time_point::max()) {
                throw ProgramEnd{128 + SIGHUP};  // the terminal is gone: no key can ever come
            }
            sleep_for_input(next_wake(m, until));
        }
    }

    Steady::time_point next_wake(const Machine& m, Steady::time_point until) const {
        Steady::time_point t = until;
        if (needs_draw(m) && !device_.output_busy()) {
            t = std::min(t, next_frame_);
            // A late answer ends the pacing: the picture then goes.
            if (pacer_.unanswered() > 0) t = std::min(t, pacer_.answers_due(Steady::now()));
        }
        if (decoder_.pending()) t = std::min(t, escape_deadline_);
        return t;
    }

    // --- keys ---------------------------------------------------------------

    void sleep_for_input(Steady::time_point until) {
        const Steady::time_point now = Steady::now();
        int timeout_ms = -1;
        if (until != Steady::time_point::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
            timeout_ms = static_cast<int>(std::clamp<long long>(left, 0, 60'000));
        }
        pollfd fds[4] = {{device_.wake_fd(), POLLIN, 0},
                         {input_closed_ ? -1 : STDIN_FILENO, POLLIN, 0},
                         {device_.output_poll_fd(), POLLOUT, 0},
                         {ending_signal_fd(), POLLIN, 0}};
        poll(fds, 4, timeout_ms);
        device_.pump();
        read_input(Steady::now());
    }

    // Takes whatever the terminal has sent, without waiting.
    void read_input(Steady::time_point now) {
        while (!input_closed_) {
            pollfd in{STDIN_FILENO, POLLIN, 0};
            if (poll(&in, 1, 0) <= 0) break;
            if (in.revents & (POLLERR | POLLNVAL)) {
                input_closed_ = true;
                break;
            }
            std::uint8_t bytes[256];
            const ssize_t n = ::read(STDIN_FILENO, bytes, sizeof bytes);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
            if (n <= 0) {
                input_closed_ = true;
                break;
            }
            for (ssize_t i = 0; i < n; ++i) decoder_.feed(bytes[i], typed_);
            if (decoder_.pending()) escape_deadline_ = now + std::chrono::milliseconds(TerminalKeyDecoder::kEscapeTimeoutMs);
        }
        if (decoder_.pending() && now >= escape_deadline_) decoder_.timeout(typed_);
        take_answers();
    }

    // The terminal's answers out of what was typed, as they come: they pace
    // the pictures and are never keys.
    void take_answers() {
        const auto answer = [](const TermInput& in) { return in.is_answer; };
        const std::size_t answers = static_cast<std::size_t>(std::count_if(typed_.begin(), typed_.end(), answer));
        if (answers == 0) return;
        typed_.erase(std::remove_if(typed_.begin(), typed_.end(), answer), typed_.end());
        for (std::size_t i = 0; i < answers; ++i) take_answer();
    }

    void deliver_keys(KeyPort& keys) {
        std::vector<TermInput> typed;
        typed.swap(typed_);
        for (const TermInput& in : typed) {
            if (in.is_break) keys.press_break();
            else if (in.is_suspend) suspend_run();
            else keys.push_key(in.key);
        }
    }

    // --- the terminal's own events --------------------------------------------

    void take_events() {
        const TerminalEvents e = device_.take_events();
        if (e.stop_asked) suspend_run();
        if (!e.resized && !e.continued && !e.stop_asked) return;
        size_ = device_.size();
        canvas_.shown.kind = ShownScreen::Kind::Unknown;  // redraw it all, from a cleared screen
        follow_the_size_with_the_clock();
    }

    // While the terminal is too small to show the screen the program's clock
    // stands still, as under Ctrl+Z: its waits do not end unseen.
    void follow_the_size_with_the_clock() {
        if (terminal_fits(canvas_.needs, size_.cols, size_.rows)) clock_.go_on();
        else clock_.pause();
    }

    // Ctrl+Z: the terminal goes back to the shell and the process stops;
    // the program's clock stands still until the shell continues it, and the
    // whole screen is drawn again.
    void suspend_run() {
        clock_.pause();
        device_.flush(kSuspendFlushTimeout);
        device_.drop_queued();
        wait_for_answers();
        device_.suspend();
        set_title();  // given back with the terminal
        clock_.go_on();
        size_ = device_.size();
        canvas_.shown.kind = ShownScreen::Kind::Unknown;
    }

    void sound_bells(const Machine& m) {
        if (m.bells() <= bells_sounded_) return;
        const std::uint64_t n = std::min(m.bells() - bells_sounded_, kMaxBellsAtOnce);
        bells_sounded_ = m.bells();
        device_.queue(std::string(static_cast<std::size_t>(n), '\a'));
    }

    // --- the terminal's answers and title --------------------------------------

    void take_answer() {
        pacer_.answered(Steady::now());
        device_.set_answers_owed(pacer_.asking() ? pacer_.unanswered() : 0);
    }

    // Waits for the answers the terminal owes (each picture's query), as
    // long as they may take: an answer that came after the end would be
    // typed at the shell's prompt. Keys typed meanwhile are dropped.
    void wait_for_answers() {
        if (device_.terminal_gone()) return;
        const Steady::time_point until =
            std::min(pacer_.answers_due(Steady::now()), Steady::now() + kLastPictureTimeout);
        while (pacer_.asking() && pacer_.unanswered() > 0 && Steady::now() < until) {
            device_.flush(std::chrono::ceil<std::chrono::milliseconds>(until - Steady::now()));
            pollfd in{STDIN_FILENO, POLLIN, 0};
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Steady::now()).count();
            if (poll(&in, 1, static_cast<int>(std::clamp<long long>(left, 0, 60'000))) <= 0) break;
            read_input(Steady::now());
            typed_.clear();
            if (input_closed_) break;
        }
        device_.set_answers_owed(0);
    }

    // A run with a chosen seed says it in the title, so that it can be
    // repeated; the terminal's own title is kept on its stack.
    void set_title() {
        if (options_.seed) device_.queue(std::string(kPushTitle) + "\x1b]2;" + run_title() + "\x07");
    }

    // What gives the terminal back on any way out, the title popped where
    // it was pushed.
    void hand_on_exit_sequence(const std::string& bytes) {
        device_.set_exit_sequence(options_.seed ? bytes + kPopTitle : bytes);
    }

    // --- pictures -------------------------------------------------------------

    bool needs_draw(const Machine& m) const {
        if (canvas_.shown.kind == ShownScreen::Kind::Unknown) return true;
        if (canvas_.shown.kind == ShownScreen::Kind::TooSmall) return fits(m);
        return m.version() != drawn_version_ || (m.cursor_visible() && cursor_of(m) != drawn_cursor_);
    }

    // A new picture only once the terminal has taken the last one: while
    // the link is behind, the pictures in between are never made, and the
    // next one shows the screen as it is then.
    // Over a link that buffers (SSH), the terminal's answers tell how far
    // behind it is (terminal_pace.h).
    bool may_draw(const Machine& m) {
        return !device_.output_busy() && needs_draw(m) && pacer_.may_send(Steady::now(), last_picture_bytes_);
    }

    // Ctrl-Break and a fatal signal end at once, whatever is still queued.
    static bool ended_at_once(int exit_code) { return exit_code == kBreakExitCode || ending_signal() != 0; }

    static std::pair<int, int> cursor_of(const Machine& m) {
        return {std::clamp(m.cursor_column(), 1, Machine::kColumns), std::clamp(m.cursor_row(), 1, Machine::kRows)};
    }

    void draw(const Machine& m) {
        const Steady::time_point started = Steady::now();
        std::string out = kBeginUpdate;
        canvas_.cols = size_.cols;
        canvas_.rows = size_.rows;
        canvas_.needs = needs(m);
        canvas_.room = image_room();
        painter_for(m).paint(m, canvas_, out);
        if (canvas_.exit_sequence_changed) {
            hand_on_exit_sequence(canvas_.exit_sequence);
            canvas_.exit_sequence_changed = false;
        }
        out += kEndUpdate;
        if (pacer_.asking()) out += AnswerPacer::kQuery;
        device_.queue(out);
        if (pacer_.asking()) {
            pacer_.sent(Steady::now(), out.size());
            device_.set_answers_owed(pacer_.unanswered());
        }
        last_picture_bytes_ = out.size();
        drawn_version_ = m.version();
        drawn_cursor_ = cursor_of(m);
        canvas_.shown.cols = size_.cols;
        canvas_.shown.rows = size_.rows;
        ++pictures_;
        bytes_written_ += out.size();
        next_frame_ = std::max(started + kFrameInterval, Steady::now());
    }

    // The room for a picture: the terminal's cells, their pixels (from
    // TIOCGWINSZ, else the terminal's answer, which a resize keeps), its
    // largest sixel picture.
    ImageRoom image_room() const {
        const CellSize cell =
            terminal_cell(size_.cell_width, size_.cell_height, replies_.cell_width, replies_.cell_height);
        ImageRoom room{size_.cols, size_.rows, cell.width, cell.height, 0, 0};
        if (abilities_.pixels == PixelProtocol::Sixel) {
            room.max_width = replies_.sixel_max_width;
            room.max_height = replies_.sixel_max_height;
        }
        return room;
    }

    // What the screen needs of the terminal as it is drawn now.
    TerminalNeeds needs(const Machine& m) const {
        return terminal_needs(m.mode(), abilities_.pixels != PixelProtocol::None);
    }
    bool fits(const Machine& m) const { return terminal_fits(needs(m), size_.cols, size_.rows); }

    // A terminal too small for the screen: the line that asks for room
    // stays, and the program's clock stands still (as for Ctrl+Z) until the
    // terminal is large enough, so that nothing of the lesson happens unseen.
    // Keys typed meanwhile wait; Ctrl+C ends the pause, and the run.
    void pause_while_too_small(const Machine& m, KeyPort& keys) {
        if (fits(m)) return;
        clock_.pause();
        const auto break_typed = [this] {
            return std::any_of(typed_.begin(), typed_.end(), [](const TermInput& in) { return in.is_break; });
        };
        while (!fits(m) && !break_typed() && !input_closed_ && ending_signal() == 0) {
            if (may_draw(m)) draw(m);
            sleep_for_input(next_picture_at(m));
            take_events();
            clock_.pause();  // again, where a Ctrl+Z meanwhile went on
        }
        clock_.go_on();
        if (break_typed()) deliver_keys(keys);
    }

    // When the next picture may go: at the next frame, or where the pacing
    // holds it back, when its answers are due; never while the output is
    // busy (its descriptor wakes the wait) or nothing needs drawing. Sooner
    // where a sequence waits for its rest.
    Steady::time_point next_picture_at(const Machine& m) {
        Steady::time_point t = Steady::time_point::max();
        if (needs_draw(m) && !device_.output_busy()) {
            t = pacer_.may_send(Steady::now(), last_picture_bytes_) ? next_frame_ : pacer_.answers_due(Steady::now());
        }
        if (decoder_.pending()) t = std::min(t, escape_deadline_);
        return t;
    }

    // The painter for what the terminal is to show now.
    TerminalPainter& painter_for(const Machine& m) {
        if (!fits(m)) return *room_line_;
        if (m.mode() == VideoMode::Text80) return *text_;
        return *graphics_;
    }

    TerminalAbilities abilities_;
    TerminalReplies replies_;  // what the terminal said of itself, if asked
    std::string graphics_reason_;
    TerminalCharset charset_{locale_codeset()};
    std::unique_ptr<TerminalPainter> room_line_, text_, graphics_;  // drawing with charset_
    TerminalDevice device_;
    TerminalSize size_;

    TerminalKeyDecoder decoder_;
    std::vector<TermInput> typed_;  // keys read, not yet in the machine
    Steady::time_point escape_deadline_{};
    bool input_closed_ = false;

    TerminalCanvas canvas_;
    std::uint64_t drawn_version_ = 0;
    std::pair<int, int> drawn_cursor_{0, 0};
    Steady::time_point next_frame_{};
    Steady::time_point last_wait_end_{};
    Steady::time_point next_input_check_{};
    std::uint64_t bells_sounded_ = 0;
    std::uint64_t pictures_ = 0;
    std::uint64_t bytes_written_ = 0;
    std::size_t last_picture_bytes_ = 0;
    AnswerPacer pacer_{false, {}};
};

}  // namespace

std::unique_ptr<Host> make_terminal_host(const Options& options, const ProgramInfo& info, std::string& error) {
    if (!terminal_draws()) {
        error = _("TERM is unset or dumb, a terminal that cannot show the picture: use --headless, or a real terminal");
        return nullptr;
    }
    if (!on_terminal()) {
        error = _("the terminal host needs standard input and output to be a terminal");
        return nullptr;
    }
    auto host = std::make_unique<TerminalHost>(options, info);
    if (!host->start(error)) return nullptr;
    return host;
}

extern "C" const HostFactory pc_terminal_host_factory = make_terminal_host;

}  // namespace pc
