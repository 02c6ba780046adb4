#include "run.h"

#include "runtime.h"
#include "the_pc.h"

namespace pc {

int run_on_host(Host& host, const std::function<void()>& main_block, std::uint32_t start_seed) {
    start_the_pc(host);
    RandSeed = start_seed;  // every run with the same seed deals the same sequence
    int exit_code = 0;
    try {
        main_block();
    } catch (const ProgramEnd& end) {
        exit_code = end.exit_code;
    }
    const int process_code = host.finish(the_pc().machine, exit_code);
    the_pc().host = nullptr;
    return process_code;
}

}  // namespace pc
