// The window's speed steps, its title and the names of saved pictures,
// computed without SDL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace pc::window {

inline constexpr double kMinSpeed = 0.1;
inline constexpr double kMaxSpeed = 100.0;

// The speed keys step through the powers of two between the limits, with the
// limits themselves as the last steps, so that 1 is always on the way.
double next_speed(double speed, bool faster);

struct TitleState {
    std::string program;  // the program's own title (HostBase::run_title)
    double speed = 1.0;
    bool ended = false;
    int exit_code = 0;
    std::string notice;  // shown for a while after an action, e.g. a saved picture
    std::string lesson;  // the lesson's name, before the program's; empty for a program without one
};

// "Piano di Galton — galton", "Piano di Galton — galton - speed 2x",
// "Piano di Galton — galton - program ended, exit code 255", and any notice
// after a further " - "; without a lesson the program's title alone.
std::string window_title(const TitleState& s);

// The times from a key's arrival to the picture that shows it, in
// microseconds: the median (the lower of the middle two) and the longest.
struct Latencies {
    std::int64_t median_us = 0;
    std::int64_t longest_us = 0;
    std::size_t count = 0;
    friend bool operator==(const Latencies&, const Latencies&) = default;
};
Latencies summarize_latencies(std::vector<std::int64_t> us);

// "galton-20261222-101502.png" for a picture saved at that local time.
std::string screenshot_name(const std::string& program, const std::tm& local);

}  // namespace pc::window
