// The headless host: no display, no terminal. Keys come from the script,
// time is virtual unless --realtime asks for the real one, and the final
// screen goes to the files that --screenshot and --text name.
#include <algorithm>
#include <cstdio>

#include "fatal_signals.h"

#include "host_base.h"
#include "host_factories.h"
#include "messages.h"

namespace pc {
namespace {

// How long a KeyPressed poll that finds no key lets pass in real time.
constexpr std::uint64_t kPollMs = 10;

class HeadlessHost final : public HostBase {
public:
    HeadlessHost(const Options& options, const ProgramInfo& info) : HostBase(options, info) {}

    void present(const Machine&, KeyPort&) override { end_if_signalled(); }

    void delay(const Machine& m, KeyPort& keys, std::uint64_t ms) override {
        end_if_signalled();
        record_delay(m, ms);
        if (options_.realtime) {
            sleep_unless_ending(clock_.delay_end(ms));
            end_if_signalled();
            feeder_.deliver_due(keys, program_ms());
        } else {
            wait_until(keys, virtual_ms_ + ms);
        }
    }

    // With no key left in the script nothing can ever arrive: the run is over.
    void wait_for_key(const Machine& m, KeyPort& keys, KeyWait kind) override {
        end_if_signalled();
        if (kind == KeyWait::Read) clock_.restart_delay_timeline();
        if (feeder_.deliver_due(keys, program_ms())) return;
        const std::optional<std::uint64_t> next = feeder_.next_at();
        if (!next) {
            stalled_ = true;
            throw ProgramEnd{124};
        }
        std::uint64_t until = *next;
        if (options_.realtime && kind == KeyWait::Poll) until = std::min(until, program_ms() + kPollMs);
        const KeyWaitStart start = key_wait_starts();
        wait_until(keys, until);
        key_wait_ended(m, start);
    }

    int finish(const Machine& m, int exit_code) override {
        if (stalled_) {
            std::fprintf(stderr, "%s\n",
                         formatted(_("%s: the program waits for a key, and the key script has no more keys"),
                                   info_.name)
                             .c_str());
        }
        return finish_run(m, exit_code);
    }

private:
    std::uint64_t program_ms() const override { return options_.realtime ? clock_.now_ms() : virtual_ms_; }

    void wait_until(KeyPort& keys, std::uint64_t deadline_ms) {
        if (options_.realtime) {
            sleep_unless_ending(clock_.real_time_of(deadline_ms));
            end_if_signalled();
        } else {
            virtual_ms_ = std::max(virtual_ms_, deadline_ms);
        }
        feeder_.deliver_due(keys, program_ms());
    }

    std::uint64_t virtual_ms_ = 0;
    bool stalled_ = false;
};

}  // namespace

std::unique_ptr<Host> make_headless_host(const Options& options, const ProgramInfo& info, std::string& /*error*/) {
    return std::make_unique<HeadlessHost>(options, info);
}

}  // namespace pc
