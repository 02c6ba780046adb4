#include "host_base.h"

#include <cstdio>

#include "dumps.h"

namespace pc {

HostBase::HostBase(const Options& options, const ProgramInfo& info)
    : options_(options), info_(info), feeder_(options_.keys), clock_(options.speed),
      start_of_day_(start_time_of_day(options)) {}

std::string HostBase::run_title() const {
    std::string title = info_.name;
    if (options_.seed) title += " - seed " + std::to_string(*options_.seed);
    return title;
}

int HostBase::finish_run(const Machine& m, int exit_code, const std::string& host_figures) {
    const bool dumped = write_requested_dumps(m, options_, info_.name);
    if (options_.stats) {
        std::fprintf(stderr, "program time %llu ms%s\n", static_cast<unsigned long long>(program_ms()),
                     host_figures.c_str());
    }
    return dumped ? exit_code : 2;
}

}  // namespace pc
