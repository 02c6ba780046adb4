/*
 * Turns values handed in by the caller into latency figures, the next speed step, the title text
 * and a picture's file name, keeping no state between calls.
 */
#include "window_title.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "messages.h"

namespace pc::window {

Latencies summarize_latencies(std::vector<std::int64_t> us) {
    if (us.empty()) return {};
    // With four samples the index is 3 / 2 = 1, the lower of the middle two.
    const auto middle = us.begin() + static_cast<std::ptrdiff_t>((us.size() - 1) / 2);
    std::nth_element(us.begin(), middle, us.end());
    return Latencies{*middle, *std::max_element(us.begin(), us.end()), us.size()};
}

double next_speed(double speed, bool faster) {
    static constexpr std::array<double, 12> kSteps = {0.1, 0.125, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64, 100};
    if (faster) {
        // The strict comparison takes a speed between steps to its neighbour: from 3, faster gives
        // 4 and slower 2.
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

std::string window_title(const TitleState& s) {
    const std::string named = s.lesson.empty() ? s.program : s.lesson + " \u2014 " + s.program;
    std::string title = named;
    // Points into named, which stays unchanged while title is reassigned below.
    const char* program = named.c_str();
    // Once the program has ended its speed is no longer shown.
    if (s.ended) {
        title = s.exit_code == 0 ? formatted(_("%s - program ended"), program)
                                 : formatted(_("%s - program ended, exit code %d"), program, s.exit_code);
    } else if (s.speed != 1.0) {
        title = formatted(_("%s - speed %gx"), program, s.speed);  // the point whatever the locale: LC_NUMERIC is C
    }
    if (!s.notice.empty()) title += " - " + s.notice;
    return title;
}

std::string screenshot_name(const std::string& program, const std::tm& local) {
    // Six ints of at most 11 characters, six fixed characters and the terminator need 73 bytes.
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d.png", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return program + stamp;
}

}  // namespace pc::window
