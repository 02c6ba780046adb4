#include "window_title.h"

#include <array>
#include <cstdio>

namespace pc::window {

double next_speed(double speed, bool faster) {
    static constexpr std::array<double, 12> kSteps = {0.1, 0.125, 0.25, 0.5, 1, 2, 4, 8, 16, 32, 64, 100};
    if (faster) {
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
    std::string title = s.program;
    if (s.ended) {
        title += " - program ended";
        if (s.exit_code != 0) title += ", exit code " + std::to_string(s.exit_code);
    } else if (s.speed != 1.0) {
        char speed[32];
        std::snprintf(speed, sizeof speed, " - speed %gx", s.speed);
        title += speed;
    }
    if (!s.notice.empty()) title += " - " + s.notice;
    return title;
}

std::string screenshot_name(const std::string& program, const std::tm& local) {
    char stamp[80];
    std::snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d.png", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return program + stamp;
}

}  // namespace pc::window
