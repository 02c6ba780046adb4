// The headless host: no display, no terminal. Keys come from the script,
// time is virtual unless --realtime asks for the real one, and the final
// screen goes to the files that --screenshot and --text name.
#include <cstdio>
#include <thread>

#include "hosts.h"

namespace pc {
namespace {

// How long a KeyPressed poll that finds no key lets pass in real time.
constexpr std::uint64_t kPollMs = 10;

class HeadlessHost final : public Host {
public:
    HeadlessHost(const Options& options, const ProgramInfo& info)
        : options_(options), info_(info), feeder_(options_.keys), clock_(options.speed),
          start_of_day_(start_time_of_day(options)) {}

    std::uint64_t now_ms() { return options_.realtime ? clock_.now_ms() : virtual_ms_; }

    TimeOfDay time_of_day() override { return time_of_day_after(start_of_day_, now_ms()); }

    void present(const Machine&, KeyPort&) override {}

    void delay(const Machine&, KeyPort& keys, std::uint64_t ms) override {
        if (options_.realtime) {
            std::this_thread::sleep_until(clock_.real_time_after(ms));
            feeder_.deliver_due(keys, now_ms());
        } else {
            wait_until(keys, virtual_ms_ + ms);
        }
    }

    // With no key left in the script nothing can ever arrive: the run is over.
    void wait_for_key(const Machine&, KeyPort& keys, KeyWait kind) override {
        if (feeder_.deliver_due(keys, now_ms())) return;
        const std::optional<std::uint64_t> next = feeder_.next_at();
        if (!next) {
            stalled_ = true;
            throw ProgramEnd{124};
        }
        std::uint64_t until = *next;
        if (options_.realtime && kind == KeyWait::Poll) until = std::min(until, now_ms() + kPollMs);
        wait_until(keys, until);
    }

    int finish(const Machine& m, int exit_code) override {
        const bool dumped = write_requested_dumps(m, options_, info_.name);
        if (stalled_) {
            std::fprintf(stderr, "%s: the program waits for a key, and the key script has no more keys\n",
                         info_.name);
        }
        if (options_.stats) {
            std::fprintf(stderr, "program time %llu ms\n", static_cast<unsigned long long>(now_ms()));
        }
        return dumped ? exit_code : 2;
    }

private:
    void wait_until(KeyPort& keys, std::uint64_t deadline_ms) {
        if (options_.realtime) std::this_thread::sleep_until(clock_.real_time_of(deadline_ms));
        else virtual_ms_ = std::max(virtual_ms_, deadline_ms);
        feeder_.deliver_due(keys, now_ms());
    }

    const Options options_;
    const ProgramInfo info_;
    ScriptFeeder feeder_;
    RealClock clock_;
    TimeOfDay start_of_day_;
    std::uint64_t virtual_ms_ = 0;
    bool stalled_ = false;
};

}  // namespace

std::unique_ptr<Host> make_headless_host(const Options& options, const ProgramInfo& info) {
    return std::make_unique<HeadlessHost>(options, info);
}

}  // namespace pc
