// The browser host: the screen on a <canvas>, keys from the page's keyboard
// events, real time from the browser's clock. The programs block (Delay, key
// reads, KeyPressed polls); Asyncify turns every wait here into a return to
// the browser's event loop (emscripten_sleep), so the page keeps painting and
// delivering keys while a program waits or works.
#include <emscripten.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "font8x8.h"
#include "host.h"
#include "picture.h"
#include "pixels.h"
#include "run.h"
#include "start.h"

// --- The page side --------------------------------------------------------

// Keys: keydown on the document, translated to what the PC's keyboard gave
// and handed to web_key / web_break. Keys the PC had no use for go on to the
// browser (so that its own shortcuts still work).
// clang-format off
EM_JS(void, web_listen_to_keys, (), {
    const extended = {ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79,
                      F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68};
    const control = {Enter: 13, Backspace: 8, Escape: 27, Tab: 9};
    document.addEventListener('keydown', function(e) {
        // AltGr comes as Ctrl+Alt on some systems; what it types is a character.
        const altGraph = (e.ctrlKey && e.altKey) || (e.getModifierState && e.getModifierState('AltGraph'));
        const isBreak = e.ctrlKey && (e.code === 'Pause' || e.key === 'Pause' || e.key === 'Cancel' ||
                                      (e.shiftKey && (e.key === 'B' || e.key === 'b')));
        if (isBreak) {
            Module._web_break();
        } else if (e.key in extended && !e.ctrlKey && !e.altKey && !e.metaKey) {
            Module._web_key(0, 1, extended[e.key]);
        } else if (e.key in control && !e.altKey && !e.metaKey) {
            Module._web_key(control[e.key], 0, 0);
        } else if (e.ctrlKey && !e.altKey && !e.metaKey && !altGraph && /^[a-zA-Z]$/.test(e.key)) {
            Module._web_key(e.key.toUpperCase().charCodeAt(0) - 64, 0, 0);
        } else if (((!e.ctrlKey && !e.metaKey) || altGraph) && Array.from(e.key).length === 1) {
            Module._web_key(e.key.codePointAt(0), 0, 0);
        } else {
            return;
        }
        e.preventDefault();
    });
});

// Paints width x height RGBA pixels into the canvas, sized to the screen mode;
// the page's CSS scales it to the 4:3 frame.
EM_JS(void, web_paint, (const std::uint8_t* rgba, int width, int height), {
    const canvas = document.getElementById('screen');
    if (!canvas) return;
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
    }
    const pixels = new Uint8ClampedArray(HEAPU8.subarray(rgba, rgba + width * height * 4));
    canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
});

EM_JS(void, web_set_status, (const char* text), {
    const status = document.getElementById('status');
    if (status) status.textContent = UTF8ToString(text);
});

// The local time of day in hundredths of a second since midnight.
EM_JS(int, web_hundredths_since_midnight, (), {
    const d = new Date();
    return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 100 + Math.floor(d.getMilliseconds() / 10);
});

// One beep for the PC's bell (browsers allow sound once the page has had a key).
EM_JS(void, web_beep, (), {
    try {
        const AudioContext = window.AudioContext || window.webkitAudioContext;
        if (!AudioContext) return;
        if (!Module.audio) Module.audio = new AudioContext();
        const osc = Module.audio.createOscillator();
        const gain = Module.audio.createGain();
        osc.type = 'square';
        osc.frequency.value = 800;
        gain.gain.value = 0.1;
        osc.connect(gain).connect(Module.audio.destination);
        osc.start();
        osc.stop(Module.audio.currentTime + 0.2);
    } catch (e) {
    }
});
// clang-format on

namespace pc {
namespace {

// Keys typed on the page wait here until the program's next host call, the
// moment the PC's keyboard would have put them into its buffer.
struct PageKeys {
    std::deque<Key> keys;
    bool break_pressed = false;
};

PageKeys& page_keys() {
    static PageKeys keys;
    return keys;
}

// About one frame of the browser: the longest the page goes unpainted and
// without a look at its events while a program runs.
constexpr double kFrameMs = 16.0;

class WebHost final : public Host {
public:
    WebHost() : start_ms_(emscripten_get_now()) { web_listen_to_keys(); }

    std::uint64_t now_ms() { return static_cast<std::uint64_t>(emscripten_get_now() - start_ms_); }

    TimeOfDay time_of_day() override {
        int hundredths = web_hundredths_since_midnight();
        TimeOfDay t;
        t.hundredths = hundredths % 100;
        hundredths /= 100;
        t.second = hundredths % 60;
        hundredths /= 60;
        t.minute = hundredths % 60;
        t.hour = hundredths / 60;
        return t;
    }

    // A program that only computes and draws still gives the browser a turn
    // every frame, or the page would freeze until it waits.
    void present(const Machine& m, KeyPort& keys) override {
        if (emscripten_get_now() - last_turn_ms_ < kFrameMs) return;
        show(m);
        give_browser_a_turn(keys, 0);
    }

    void delay(const Machine& m, KeyPort& keys, std::uint64_t ms) override {
        show(m);
        const double deadline = emscripten_get_now() + static_cast<double>(ms);
        do {
            give_browser_a_turn(keys, static_cast<int>(deadline - emscripten_get_now()));
        } while (emscripten_get_now() < deadline);
    }

    void wait_for_key(const Machine& m, KeyPort& keys, KeyWait kind) override {
        show(m);
        take_page_keys(keys);
        if (kind == KeyWait::Poll) {
            if (!m.key_waiting() && !m.break_pending()) give_browser_a_turn(keys, static_cast<int>(kFrameMs));
            return;
        }
        while (!m.key_waiting() && !m.break_pending()) {
            give_browser_a_turn(keys, static_cast<int>(kFrameMs));
            show(m);
        }
    }

    int finish(const Machine& m, int exit_code) override {
        show(m);
        std::string text = "The program has ended";
        if (exit_code != 0) text += " (exit code " + std::to_string(exit_code) + ")";
        text += ".";
        web_set_status(text.c_str());
        return exit_code;
    }

private:
    // Paints the screen if it changed since the last paint, and sounds new bells.
    void show(const Machine& m) {
        if (m.bells() != bells_heard_) {
            bells_heard_ = m.bells();
            web_beep();
        }
        if (painted_ && m.version() == painted_version_) return;
        painted_ = true;
        painted_version_ = m.version();
        const Picture picture = render_picture(m);
        const std::vector<std::uint8_t> rgba = rgba_pixels(picture);
        web_paint(rgba.data(), picture.width, picture.height);
    }

    void give_browser_a_turn(KeyPort& keys, int ms) {
        emscripten_sleep(ms > 0 ? static_cast<unsigned>(ms) : 0);
        last_turn_ms_ = emscripten_get_now();
        take_page_keys(keys);
    }

    static void take_page_keys(KeyPort& keys) {
        PageKeys& page = page_keys();
        for (const Key& k : page.keys) keys.push_key(k);
        page.keys.clear();
        if (page.break_pressed) keys.press_break();
        page.break_pressed = false;
    }

    double start_ms_;
    double last_turn_ms_ = 0;
    bool painted_ = false;
    std::uint64_t painted_version_ = 0;
    std::uint64_t bells_heard_ = 0;
};

}  // namespace

// The browser gives no command line: every run is the plain interactive one.
int run_program(int, char**, const ProgramInfo&, void (*main_block)()) {
    WebHost host;
    return run_on_host(host, main_block);
}

}  // namespace pc

// Called from the page's key handler: a character as a Unicode code point, or
// an extended key as its scan code.
extern "C" EMSCRIPTEN_KEEPALIVE void web_key(int code, int extended, int scan_code) {
    pc::PageKeys& page = pc::page_keys();
    if (extended) {
        page.keys.push_back(pc::Key::extended_key(static_cast<std::uint8_t>(scan_code)));
        return;
    }
    const int machine_code = code < 32 ? code : pc::unicode_to_code(static_cast<char32_t>(code));
    if (machine_code >= 0 && machine_code < 256) page.keys.push_back(pc::Key::character(static_cast<std::uint8_t>(machine_code)));
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_break() { pc::page_keys().break_pressed = true; }
