#include "window_sound.h"

#include <SDL.h>

#include <algorithm>

namespace pc::window {
namespace {

// The tone of the PC's speaker beep (the BIOS's 896 Hz), kept short.
constexpr int kToneHz = 896;
constexpr int kToneMs = 150;
constexpr int kGapMs = 50;
constexpr std::int16_t kAmplitude = 6000;  // quiet enough not to startle
constexpr std::uint64_t kMostQueued = 3;

std::vector<std::int16_t> square_wave(int sample_rate) {
    const int samples = sample_rate * kToneMs / 1000, gap = sample_rate * kGapMs / 1000;
    std::vector<std::int16_t> wave(static_cast<std::size_t>(samples + gap), 0);
    for (int i = 0; i < samples; ++i) {
        // High for the first half of each period, low for the second.
        const bool high = (static_cast<std::int64_t>(i) * kToneHz * 2 / sample_rate) % 2 == 0;
        wave[static_cast<std::size_t>(i)] = high ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
    }
    return wave;
}

}  // namespace

Beeper::~Beeper() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (tried_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// The device is opened at the first bell, so that a program that never rings
// never starts the audio system.
bool Beeper::open_device() {
    if (tried_) return device_ != 0;
    tried_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) return false;
    tone_ = square_wave(have.freq);
    return true;
}

void Beeper::beep(std::uint64_t count) {
    if (count == 0 || !open_device()) return;
    const std::uint32_t tone_bytes = static_cast<std::uint32_t>(tone_.size() * sizeof(std::int16_t));
    const std::uint64_t queued = SDL_GetQueuedAudioSize(device_) / tone_bytes;
    const std::uint64_t more = std::min(count, kMostQueued > queued ? kMostQueued - queued : 0);
    for (std::uint64_t i = 0; i < more; ++i) SDL_QueueAudio(device_, tone_.data(), tone_bytes);
    SDL_PauseAudioDevice(device_, 0);
    playing_ = true;
}

void Beeper::idle() {
    if (!playing_ || SDL_GetQueuedAudioSize(device_) > 0) return;
    SDL_PauseAudioDevice(device_, 1);
    playing_ = false;
}

}  // namespace pc::window
