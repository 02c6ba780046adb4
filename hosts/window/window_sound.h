// The PC's speaker for the window: a short square-wave beep for each bell the
// program writes. A machine without a sound device simply stays silent.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace pc::window {

class Beeper {
public:
    Beeper() = default;
    ~Beeper();
    Beeper(const Beeper&) = delete;
    Beeper& operator=(const Beeper&) = delete;

    // Sounds `count` beeps one after the other; a long run of bells is cut
    // short rather than queued for seconds.
    void beep(std::uint64_t count);
    // Stops the device once the beeps have played, so that it does not wake
    // the process while there is nothing to hear.
    void idle();
    // True while beeps are still playing.
    bool playing() const { return playing_; }

private:
    bool open_device();

    bool tried_ = false;
    std::uint32_t device_ = 0;
    bool playing_ = false;
    std::vector<std::int16_t> tone_;  // one beep followed by a short gap
};

}  // namespace pc::window
