// An animated GIF of the screen, written as the run goes: each picture with
// the time it stayed on view. The file holds the screen's own palette
// indices with the colours of the mode in force (no dithering, no
// quantising), enlarged exactly (frame.h); a frame stores only the
// rectangle that bounds the pixels whose colour changed, and in it those
// whose colour stayed are transparent.
//
// Time: a picture on view for less than 20 ms (after --record-speed) is
// merged into the next one, whose frame starts that much earlier, since
// most viewers show no frame shorter than that. Delays are kept in the
// hundredths of a second that GIF has, each frame's taken as the difference
// of its end and start rounded on one cumulative scale, so that the
// remainders carry over and all the delays add up to the recording's length
// to within 5 ms. One frame is held back until its delay is known; nothing
// else is kept, so memory stays flat however long the run.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "frame.h"
#include "machine.h"
#include "picture.h"

struct GifFileType;

namespace pc {

struct RecordFormat {
    Aspect aspect = Aspect::Monitor;
    int scale = 1;                      // 1 to 4
    bool loop = false;                  // play again and again, the last picture held 3 s
    std::uint32_t speed_milli = 1000;   // every delay divided by speed_milli / 1000
};

class GifRecorder {
public:
    // The shortest time a picture is shown on its own, after the speed-up.
    static constexpr std::uint64_t kShortestFrameMs = 20;
    // How long a looping recording holds its last picture before it starts again.
    static constexpr int kLoopHoldCs = 300;

    // Writes to `file`, which stays the caller's.
    GifRecorder(std::FILE* file, const RecordFormat& format);
    ~GifRecorder();
    GifRecorder(const GifRecorder&) = delete;
    GifRecorder& operator=(const GifRecorder&) = delete;

    // The screen as it is now stays on view for `ms` more of recording time.
    void show(const Machine& m, std::uint64_t ms);
    // Takes the last picture and ends the GIF; nothing may follow.
    void finish(const Machine& m);

    // A write failed: nothing more is written; error() says what failed.
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }
    // The recording's length so far, before --record-speed.
    std::uint64_t length_ms() const { return now_ms_; }
    std::uint64_t frames_written() const { return frames_written_; }

private:
    struct Frame {
        Picture picture;
        std::uint64_t start_ms = 0, end_ms = 0;
    };

    void take(const Machine& m);
    void offer(Picture picture, std::uint64_t end_ms);
    void add_frame(Frame frame);
    void write_frame(const Frame& frame, int extra_cs);
    void write_start(const Picture& first);
    void write_loop();
    void write_piece(const Picture& picture, const Picture* under, int delay_cs, int x0, int y0, int x1, int y1);
    static void source_row(const Picture& picture, const Picture* under, int y, std::uint8_t unchanged, std::uint8_t* out);
    const Enlargement& enlargement_for(const Picture& picture);
    int centiseconds_at(std::uint64_t ms) const;
    bool shorter_than_a_frame(std::uint64_t from_ms, std::uint64_t to_ms) const;
    bool check(int gif_result, const char* what);

    std::FILE* file_;
    RecordFormat format_;
    GifFileType* gif_ = nullptr;
    bool failed_ = false;
    bool finished_ = false;
    std::string error_;
    std::uint64_t frames_written_ = 0;

    std::uint64_t now_ms_ = 0;
    // The picture on view, taken at machine version `shown_version_`.
    std::optional<Picture> shown_;
    std::uint64_t shown_version_ = 0;
    // Where the next frame starts: the pictures too short to be shown give it their time.
    std::uint64_t next_start_ms_ = 0;
    std::optional<Frame> held_;
    std::optional<Picture> written_;  // what the GIF shows after its last frame
    std::vector<Rgb> global_palette_;
    std::optional<Enlargement> wide_, narrow_;
};

// True when both pictures have the same size and the same colour at every pixel.
bool same_colours(const Picture& a, const Picture& b);

// The smallest rectangle [x0, x1] x [y0, y1] holding every pixel whose colour
// differs; false when none does. Both pictures have the same size.
bool changed_rectangle(const Picture& a, const Picture& b, int& x0, int& y0, int& x1, int& y1);

}  // namespace pc
