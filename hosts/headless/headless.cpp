// The headless host: no display, no terminal. Keys come from the script,
// time is virtual unless --realtime asks for the real one, and the final
// screen goes to the files that --screenshot and --text name. Virtual time
// is the timeline's with a real clock that jumps to the end of each wait:
// the run is the one every other host makes of the same keys, at once.
#include <algorithm>
#include <cstdio>

#include "fatal_signals.h"
#include "host_base.h"
#include "host_factories.h"
#include "messages.h"

namespace pc {
namespace {

// How long a KeyPressed poll that finds no key lets pass in real time.
constexpr double kPollMs = 10;

class HeadlessHost final : public HostBase {
public:
    HeadlessHost(const Options& options, const ProgramInfo& info) : HostBase(options, info) {
        start_program_clock();
    }

    void present(const Machine&, KeyPort&) override { end_if_signalled(); }

    // With no key left in the script nothing can ever arrive: the run is over.
    void wait_for_key(const Machine& m, KeyPort& keys, KeyWait kind) override {
        end_if_signalled();
        if (time_.script().exhausted()) {
            stalled_ = true;
            throw ProgramEnd{124};
        }
        HostBase::wait_for_key(m, keys, kind);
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
    double real_ms() override { return options_.realtime ? HostBase::real_ms() : virtual_real_ms_; }

    double poll_real_ms() const override { return options_.realtime ? kPollMs : Timeline::kNever; }

    void wait_real(const Machine&, KeyPort&, const Timeline& timeline, bool) override {
        if (options_.realtime) sleep_unless_ending(wait_end(timeline));  // an ending signal ends the run after it
        else virtual_real_ms_ = std::max(virtual_real_ms_, timeline.wait_end());
    }

    double virtual_real_ms_ = 0;
    bool stalled_ = false;
};

}  // namespace

std::unique_ptr<Host> make_headless_host(const Options& options, const ProgramInfo& info, std::string& /*error*/) {
    return std::make_unique<HeadlessHost>(options, info);
}

}  // namespace pc
