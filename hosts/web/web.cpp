// The browser host: the screen on the page's <canvas>, keys from the page,
// the program's time on the one timeline of every host (program_time.h),
// whose real time is the page's clock of visible time. The programs block (Delay, key
// reads, KeyPressed polls); Asyncify turns every wait here into a return to
// the browser's event loop, so the page keeps painting and taking keys while a
// program waits or works. Every run is a fresh instance of this module (the
// page's "Run again"), so the program-wide variables start anew.
//
// What the page gives this module (shell.html, `Module.page`): paint, text,
// mode, waiting, beep, nextKey, wait, visibleMs, ended, refused. Its address is
// argv[1].
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "address.h"
#include "font8x8.h"
#include "frame.h"
#include "picture.h"
#include "pixels.h"
#include "run.h"
#include "program_time.h"
#include "start.h"
#include "time_of_day.h"
#include "utf8.h"

// --- The page side --------------------------------------------------------
// clang-format off

// Rows top..top+rows-1 of the width x height screen have changed in `rgba`,
// the whole screen's RGBA pixels, which stay where they are: the page draws
// them from here at its next display frame, one canvas pixel per screen
// pixel. (The pixels are read through HEAPU8 when drawn, since a growing
// memory moves it.)
EM_JS(void, web_paint, (const std::uint8_t* rgba, int width, int height, int top, int rows), {
    Module.page.paint(function () { return HEAPU8.subarray(rgba, rgba + width * height * 4); }, width, height, top, rows);
});

// Row `row` (0..24) of the 80x25 character grid, as UTF-8 text (what --text
// writes): the page's text of the screen for screen readers and its text view.
EM_JS(void, web_text, (int row, const char* line), { Module.page.text(row, UTF8ToString(line)); });

// The screen's mode changed: "text", "hires" (640x200, two colours) or
// "colour" (320x200, four colours), for the picture's description.
EM_JS(void, web_mode, (const char* mode), { Module.page.mode(UTF8ToString(mode)); });

// What the program does, for the page's announcements: it waits for a person
// at a key read ("key"), at a key read of an entry being typed ("entry": no
// more than the echo of its keys changed), in KeyPressed polls with nothing
// new on screen ("idle"), or it runs ("run", said once it does again).
EM_JS(void, web_waiting, (const char* kind), { Module.page.waiting(UTF8ToString(kind)); });

// The frame the page shows the screen in, as a ratio of width to height.
EM_JS(void, web_frame, (int width, int height), { Module.page.frame(width, height); });

EM_JS(void, web_beep, (), { Module.page.beep(); });

// The next key the page has taken for the program (packed as in page_key
// below), or -1.
EM_JS(int, web_next_key, (), { return Module.page.nextKey(); });

// Milliseconds of time during which the page was visible: the program's
// clock stands still while the tab is hidden.
EM_JS(double, web_visible_ms, (), { return Module.page.visibleMs(); });

// Returns after `timeout_ms` of visible time (never, if negative) or as soon
// as a key comes or the page is hidden or shown; no timer runs while hidden.
EM_ASYNC_JS(void, web_wait, (double timeout_ms), { await Module.page.wait(timeout_ms); });

EM_JS(void, web_ended, (int exit_code), { Module.page.ended(exit_code); });

// A chosen seed, for the page's title: the run can be repeated with it.
EM_JS(void, web_seed, (double seed), { Module.page.seed(seed); });

// The run's rows for "Scarica i dati (CSV)", as --data writes them.
EM_JS(void, web_data, (const char* csv), { Module.page.data(UTF8ToString(csv)); });

// A refused address: the fault's name, the option and its value as shown;
// for ?keys=, the character where the script goes wrong and why (the reason
// in English, which the page translates, its detail where its %s stands).
EM_JS(void, web_refused, (const char* fault, const char* option, const char* value, int offset, const char* reason,
                          const char* detail), {
    Module.page.refused(UTF8ToString(fault), UTF8ToString(option), UTF8ToString(value), offset, UTF8ToString(reason),
                        UTF8ToString(detail));
});
// clang-format on

namespace pc {
namespace {

// About one frame of the browser: the longest a computing program goes on
// before the page paints and looks at its events, and the wait of a
// KeyPressed poll that found no key.
constexpr double kFrameMs = 16.0;

// The page packs a key into one number: its kind times 2^24 plus its code.
enum PageKeyKind { kCharacter = 0, kExtended = 1, kBreak = 2 };
constexpr int kKindUnit = 1 << 24;
constexpr int kEnterKey = kCharacter * kKindUnit + 13;

void pass_page_key(int packed, KeyPort& keys) {
    const int kind = packed / kKindUnit, code = packed % kKindUnit;
    if (kind == kBreak) {
        keys.press_break();
    } else if (kind == kExtended) {
        keys.push_key(Key::extended_key(static_cast<std::uint8_t>(code)));
    } else {
        // Control codes come as they are; characters as Unicode code points,
        // of which the PC's character set has 256.
        const int pc_code = code < 32 ? code : unicode_to_code(static_cast<char32_t>(code));
        if (pc_code >= 0 && pc_code < 256) keys.push_key(Key::character(static_cast<std::uint8_t>(pc_code)));
    }
}

// One row (1..25) of the character grid as UTF-8, as --text writes it: each
// code as the character the PC's font draws, code 0 as U+FFFD.
std::string grid_row_text(const Machine& m, int row) {
    std::string line;
    for (int column = 1; column <= Machine::kColumns; ++column) {
        const char32_t u = code_to_unicode(m.grid_char(column, row));
        utf8::append(line, u == 0 ? char32_t{0xFFFD} : u);
    }
    return line;
}

class WebHost final : public Host, ProgramTime::Waits {
public:
    WebHost(const Options& options, const char* data_columns)
        : options_(options), time_(options_.keys, options_.speed, options_.trial_time_ms),
          start_of_day_(start_time_of_day(options_)), start_visible_ms_(web_visible_ms()),
          data_(std::string(data_columns) + "\n") {
        time_.start(real_ms());
    }

    TimeOfDay time_of_day() override { return time_of_day_after(start_of_day_, time_.program_ms()); }

    // Keys typed on the page reach the machine while the program is busy;
    // scripted keys only at the end of a wait, as in every host.
    void present(const Machine& m, KeyPort& keys) override {
        say_running();
        if (web_visible_ms() - last_turn_ms_ < kFrameMs) return;
        show(m);
        give_page_a_turn(keys, 0);
    }

    void delay(const Machine& m, KeyPort& keys, std::uint64_t ms) override {
        say_running();
        read_rows_.reset();
        time_.delay(m, keys, *this, ms);
    }

    void wait_for_key(const Machine& m, KeyPort& keys, KeyWait kind) override {
        if (kind == KeyWait::Poll) {
            poll(m, keys);
            return;
        }
        polled_version_.reset();
        show(m);
        say_key_read(m);
        time_.wait_for_key(m, keys, *this, KeyWait::Read);
    }

    void trial_finished(const Machine& m, KeyPort& keys, std::span<const TrialValue> row) override {
        data_ += trial_row_text(row);
        data_ += '\n';
        time_.trial_finished(m, keys, *this);
    }

    int finish(const Machine& m, int exit_code) override {
        show(m);
        web_data(data_.c_str());
        web_ended(exit_code);
        return exit_code;
    }

private:
    // Real time for the timeline: the page's visible time, which stands
    // still while the tab is hidden.
    double real_ms() override { return web_visible_ms() - start_visible_ms_; }

    double poll_real_ms() const override { return kFrameMs; }

    // The painting is part of the wait, as the PC's screen cost its program
    // nothing.
    void wait_real(const Machine& m, KeyPort& keys, const Timeline& timeline, bool until_key) override {
        show(m);
        take_typed_keys(keys);
        for (;;) {
            if (until_key && key_or_break(m)) return;
            const double left = timeline.wait_end() - real_ms();
            if (left <= 0) return;
            give_page_a_turn(keys, std::isfinite(left) ? left : -1);
        }
    }

    static bool key_or_break(const Machine& m) { return m.key_waiting() || m.break_pending(); }

    // Says "run" once after a wait for a person.
    void say_running() {
        if (!waiting_said_) return;
        waiting_said_ = false;
        web_waiting("run");
    }

    // A key read right after a key read, with no Enter typed between and
    // nothing changed on screen but the cursor's row, is the next key of an
    // entry: its echo is no news.
    void say_key_read(const Machine& m) {
        bool entry = read_rows_.has_value() && !enter_typed_;
        enter_typed_ = false;
        for (int row = 0; entry && row < Machine::kRows; ++row) {
            entry = row + 1 == m.cursor_row() || (*read_rows_)[row] == text_rows_[row];
        }
        read_rows_.emplace();
        std::copy(std::begin(text_rows_), std::end(text_rows_), read_rows_->begin());
        web_waiting(entry ? "entry" : "key");
        waiting_said_ = true;
    }

    // A KeyPressed that found no key. A program that polls again with
    // nothing new on its screen (hats at its end) can see nothing but a key
    // until one comes: it waits for a key or the script's next, as a key read
    // does, and costs nothing meanwhile (the program time is the same: a
    // poll lets time pass up to the next scripted key). One that changed its
    // screen since the last poll is at work: it gets a frame's time.
    void poll(const Machine& m, KeyPort& keys) {
        const bool idle = polled_version_ == m.version();
        polled_version_ = m.version();
        read_rows_.reset();
        if (idle) {
            web_waiting("idle");
            waiting_said_ = true;
        }
        time_.wait_for_key(m, keys, *this, idle ? KeyWait::Read : KeyWait::Poll);
    }

    void give_page_a_turn(KeyPort& keys, double timeout_ms) {
        web_wait(timeout_ms);
        last_turn_ms_ = web_visible_ms();
        take_typed_keys(keys);
    }

    // Keys reach the machine at the program's next host call, the moment the
    // PC's keyboard would have put them into its buffer.
    void take_typed_keys(KeyPort& keys) {
        for (int packed = web_next_key(); packed >= 0; packed = web_next_key()) {
            enter_typed_ = enter_typed_ || packed == kEnterKey;
            pass_page_key(packed, keys);
        }
    }

    // Paints what changed on the screen since the last paint, and sounds
    // new bells.
    void show(const Machine& m) {
        if (m.bells() != bells_heard_) {
            bells_heard_ = m.bells();
            web_beep();
        }
        if (painted_ && m.version() == painted_version_) return;
        painted_ = true;
        painted_version_ = m.version();
        if (!mode_said_ || m.mode() != mode_) {
            mode_said_ = true;
            mode_ = m.mode();
            web_mode(mode_ == VideoMode::Text80 ? "text" : mode_ == VideoMode::HiRes ? "hires" : "colour");
        }
        paint_changed_rows(render_picture(m));
        send_changed_text(m);
    }

    // The band of rows whose pixels differ from the last picture painted
    // (all of them after a change of mode or palette), as one piece.
    void paint_changed_rows(Picture picture) {
        const bool same_frame = picture.width == shown_.width && picture.height == shown_.height &&
                                picture.palette == shown_.palette;
        int top = 0, bottom = picture.height;
        if (same_frame) {
            const auto row = [&](const Picture& p, int y) { return p.index.begin() + static_cast<std::ptrdiff_t>(y) * p.width; };
            const auto same_row = [&](int y) { return std::equal(row(picture, y), row(picture, y + 1), row(shown_, y)); };
            while (top < bottom && same_row(top)) ++top;
            while (bottom > top && same_row(bottom - 1)) --bottom;
        }
        if (!same_frame) {
            frame_rgba_.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 4, 0);
            for (std::size_t value = 0; value < colours_.size(); ++value) {
                const Rgb c = pixel_colour(picture, static_cast<std::uint8_t>(value));
                colours_[value] = {c.r, c.g, c.b, 255};
            }
        }
        if (top < bottom) {
            const std::size_t from = static_cast<std::size_t>(top) * static_cast<std::size_t>(picture.width);
            const std::size_t to = static_cast<std::size_t>(bottom) * static_cast<std::size_t>(picture.width);
            std::uint8_t* out = frame_rgba_.data() + from * 4;
            for (std::size_t i = from; i < to; ++i, out += 4) std::copy_n(colours_[picture.index[i]].data(), 4, out);
            web_paint(frame_rgba_.data(), picture.width, picture.height, top, bottom - top);
        }
        shown_ = std::move(picture);
    }

    // The rows of the character grid that changed since they were last
    // sent (told by their codes, which are cheaper to compare than text).
    void send_changed_text(const Machine& m) {
        for (int row = 0; row < Machine::kRows; ++row) {
            bool same = text_sent_;
            for (int column = 1; column <= Machine::kColumns; ++column) {
                std::uint8_t& code = grid_codes_[row][column - 1];
                same = same && code == m.grid_char(column, row + 1);
                code = m.grid_char(column, row + 1);
            }
            if (same) continue;
            text_rows_[row] = grid_row_text(m, row + 1);
            web_text(row, text_rows_[row].c_str());
        }
        text_sent_ = true;
    }

    const Options options_;
    ProgramTime time_;
    const TimeOfDay start_of_day_;
    const double start_visible_ms_;
    double last_turn_ms_ = 0;
    bool painted_ = false;
    std::uint64_t painted_version_ = 0;
    bool mode_said_ = false;
    VideoMode mode_ = VideoMode::Text80;
    Picture shown_;                                  // the picture as last painted
    std::vector<std::uint8_t> frame_rgba_;           // ... and as the page draws it
    std::array<std::array<std::uint8_t, 4>, 256> colours_{};  // RGBA of each pixel value
    bool text_sent_ = false;
    std::array<std::array<std::uint8_t, Machine::kColumns>, Machine::kRows> grid_codes_{};
    std::string text_rows_[Machine::kRows];          // the grid's rows as last sent
    std::optional<std::uint64_t> polled_version_;    // the screen at the last KeyPressed poll
    // The grid's rows at the last key read, while no Delay or poll came since.
    std::optional<std::array<std::string, Machine::kRows>> read_rows_;
    bool waiting_said_ = false;                      // the page was last told of a wait
    bool enter_typed_ = false;                       // the page gave an Enter since the last key read
    std::uint64_t bells_heard_ = 0;
    std::string data_;  // the header and a row per finished trial
};

}  // namespace

// The page's address is the command line: a malformed option is reported on
// the page, and the program does not start.
int run_program(int argc, char** argv, const ProgramInfo& info, void (*main_block)()) {
    const Size frame = frame_proportions(Size{640, 200}, Aspect::Monitor);  // the monitor's, for every mode
    web_frame(frame.w, frame.h);
    Options options;
    AddressError error;
    if (!parse_address_options(argc > 1 ? argv[1] : "", options, error)) {
        web_refused(address_fault_name(error.fault), error.option.c_str(), error.value.c_str(),
                    static_cast<int>(error.offset), error.reason, error.detail.c_str());
        return 2;
    }
    if (options.seed && info.seeds_from_clock) {
        // Its generator starts from the time of day: ?clock= chooses the run.
        const std::string value = options.seed_drawn ? "random" : std::to_string(*options.seed);
        web_refused("seedFromClock", "seed", value.c_str(), 0, "", "");
        return 2;
    }
    if (options.seed) web_seed(static_cast<double>(*options.seed));
    WebHost host(options, info.data_columns);
    return run_on_host(host, main_block, options.seed.value_or(0));
}

}  // namespace pc
