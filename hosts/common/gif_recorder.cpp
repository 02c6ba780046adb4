#include "gif_recorder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "messages.h"
#include "pixels.h"

namespace pc {
namespace {

// GIF keeps a frame's delay in 16 bits of hundredths.
constexpr int kLongestDelayCs = 65535;

Rgb colour_of(const Picture& p, std::size_t i) { return pixel_colour(p, p.index[i]); }

// GIF colour tables hold a power of two of entries; there is always one more
// than the palette's, the index that leaves a pixel as it was shown. The
// unused ones are black.
ColorMapObject* colour_map(const std::vector<Rgb>& palette) {
    int size = 2;
    while (size < static_cast<int>(palette.size()) + 1) size *= 2;
    std::vector<GifColorType> colours(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
    for (std::size_t i = 0; i < palette.size(); ++i) colours[i] = GifColorType{palette[i].r, palette[i].g, palette[i].b};
    return GifMakeMapObject(size, colours.data());
}

}  // namespace

bool same_colours(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height) return false;
    if (a.palette == b.palette) return a.index == b.index;
    for (std::size_t i = 0; i < a.index.size(); ++i) {
        if (!(colour_of(a, i) == colour_of(b, i))) return false;
    }
    return true;
}

bool changed_rectangle(const Picture& a, const Picture& b, int& x0, int& y0, int& x1, int& y1) {
    const bool same_palette = a.palette == b.palette;
    auto differs = [&](std::size_t i) { return same_palette ? a.index[i] != b.index[i] : !(colour_of(a, i) == colour_of(b, i)); };
    x0 = a.width;
    y0 = a.height;
    x1 = y1 = -1;
    for (int y = 0; y < a.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width);
        int first = 0;
        while (first < a.width && !differs(row + static_cast<std::size_t>(first))) ++first;
        if (first == a.width) continue;
        int last = a.width - 1;
        while (!differs(row + static_cast<std::size_t>(last))) --last;
        x0 = std::min(x0, first);
        x1 = std::max(x1, last);
        y0 = std::min(y0, y);
        y1 = y;
    }
    return x1 >= 0;
}

namespace {

// giflib hands the encoded bytes here; the recorder puts them into its file.
int write_bytes(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* file = static_cast<std::FILE*>(gif->UserData);
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length), file));
}

}  // namespace

GifRecorder::GifRecorder(std::FILE* file, const RecordFormat& format) : file_(file), format_(format) {
    int error = 0;
    gif_ = EGifOpen(file_, write_bytes, &error);
    if (!gif_) {
        failed_ = true;
        error_ = formatted(_("cannot start the GIF: %s"), GifErrorString(error));
    }
}

GifRecorder::~GifRecorder() {
    if (gif_) EGifCloseFile(gif_, nullptr);
}

void GifRecorder::show(const Machine& m, std::uint64_t ms) {
    if (ms == 0 || failed_ || finished_) return;
    take(m);
    now_ms_ += ms;
}

void GifRecorder::finish(const Machine& m) {
    if (failed_ || finished_) return;
    finished_ = true;
    take(m);
    // The last picture is shown however short its time.
    add_frame(Frame{std::move(*shown_), next_start_ms_, now_ms_});
    write_frame(*held_, format_.loop ? kLoopHoldCs : 0);
    held_.reset();
    int error = 0;
    const int closed = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    if (closed == GIF_ERROR && !failed_) {
        failed_ = true;
        error_ = formatted(_("cannot end the GIF: %s"), GifErrorString(error));
    }
}

// A new picture starts only when a colour changed: the machine's version also
// moves with the cursor and with text written over itself.
void GifRecorder::take(const Machine& m) {
    if (shown_ && m.version() == shown_version_) return;
    Picture now = render_picture(m);
    shown_version_ = m.version();
    if (shown_ && same_colours(*shown_, now)) return;
    if (shown_) offer(std::move(*shown_), now_ms_);
    shown_ = std::move(now);
}

void GifRecorder::offer(Picture picture, std::uint64_t end_ms) {
    if (shorter_than_a_frame(next_start_ms_, end_ms)) return;  // its time goes to the next picture
    add_frame(Frame{std::move(picture), next_start_ms_, end_ms});
    next_start_ms_ = end_ms;
}

// A picture dropped between two equal ones leaves one frame, not two.
void GifRecorder::add_frame(Frame frame) {
    if (held_ && same_colours(held_->picture, frame.picture)) {
        held_->end_ms = frame.end_ms;
        return;
    }
    if (held_) write_frame(*held_, 0);
    held_ = std::move(frame);
}

bool GifRecorder::shorter_than_a_frame(std::uint64_t from_ms, std::uint64_t to_ms) const {
    return (to_ms - from_ms) * 1000 < kShortestFrameMs * format_.speed_milli;
}

// Hundredths since the start on the sped-up scale, rounded to the nearest.
int GifRecorder::centiseconds_at(std::uint64_t ms) const {
    const std::uint64_t speed = format_.speed_milli;
    return static_cast<int>((ms * 200 + speed) / (2 * speed));
}

void GifRecorder::write_frame(const Frame& frame, int extra_cs) {
    if (failed_) return;
    const Picture& picture = frame.picture;
    int x0 = 0, y0 = 0, x1 = picture.width - 1, y1 = picture.height - 1;
    const Picture* under = nullptr;
    if (!written_) {
        write_start(picture);
    } else if (written_->width == picture.width) {
        changed_rectangle(*written_, picture, x0, y0, x1, y1);
        under = &*written_;
    }
    int delay = centiseconds_at(frame.end_ms) - centiseconds_at(frame.start_ms) + extra_cs;
    // A wait longer than GIF can say goes on in frames that change nothing.
    while (delay > kLongestDelayCs && !failed_) {
        write_piece(picture, under, kLongestDelayCs, x0, y0, x1, y1);
        delay -= kLongestDelayCs;
        under = &picture;
        x1 = x0;
        y1 = y0;
    }
    write_piece(picture, under, delay, x0, y0, x1, y1);
    written_ = picture;
}

void GifRecorder::write_start(const Picture& first) {
    const Enlargement& e = enlargement_for(first);
    global_palette_ = first.palette;
    ColorMapObject* map = colour_map(global_palette_);
    EGifSetGifVersion(gif_, true);
    check(EGifPutScreenDesc(gif_, e.width(), e.height(), 8, 0, map), _("the screen"));
    GifFreeMapObject(map);
    if (format_.loop) write_loop();
}

// The application block that browsers read as "play again, for ever".
void GifRecorder::write_loop() {
    static const GifByteType kName[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kForever[] = {1, 0, 0};
    const char* what = _("the loop");
    check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE), what) &&
        check(EGifPutExtensionBlock(gif_, sizeof kName, kName), what) &&
        check(EGifPutExtensionBlock(gif_, sizeof kForever, kForever), what) && check(EGifPutExtensionTrailer(gif_), what);
}

// One image of the GIF: the screen rectangle [x0, x1] x [y0, y1] enlarged,
// drawn over what is shown, then kept for `delay_cs`. Over a picture `under`
// of the same size, the pixels whose colour stays are left transparent: runs
// of one index, which the encoder packs into a few codes.
void GifRecorder::write_piece(const Picture& picture, const Picture* under, int delay_cs, int x0, int y0, int x1,
                              int y1) {
    if (failed_) return;
    const Enlargement& e = enlargement_for(picture);
    const int left = e.columns.first_output_of(x0), width = e.columns.first_output_of(x1 + 1) - left;
    const int top = e.rows.first_output_of(y0), bottom = e.rows.first_output_of(y1 + 1);
    const auto unchanged = static_cast<std::uint8_t>(picture.palette.size());

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay_cs;
    control.TransparentColor = under ? unchanged : NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (!check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension), _("a frame's delay"))) return;

    ColorMapObject* local = picture.palette == global_palette_ ? nullptr : colour_map(picture.palette);
    const bool described = check(EGifPutImageDesc(gif_, left, top, width, bottom - top, false, local), _("a frame"));
    GifFreeMapObject(local);
    if (!described) return;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(picture.width));
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int y = top; y < bottom; ++y) {
        const int source = e.rows.source_of(y);
        if (y == top || source != e.rows.source_of(y - 1)) {
            source_row(picture, under, source, unchanged, row.data());
            map_line(row.data(), e.columns, left, width, [](std::uint8_t v) { return GifPixelType{v}; }, line.data());
        }
        if (!check(EGifPutLine(gif_, line.data(), width), _("a frame"))) return;
    }
    ++frames_written_;
}

// Screen row `y` of `picture`, with `unchanged` where `under` shows the same colour.
void GifRecorder::source_row(const Picture& picture, const Picture* under, int y, std::uint8_t unchanged,
                             std::uint8_t* out) {
    const std::size_t start = static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width);
    const bool same_palette = under && under->palette == picture.palette;
    for (std::size_t x = 0; x < static_cast<std::size_t>(picture.width); ++x) {
        const std::uint8_t value = picture.index[start + x];
        const bool same = under && (same_palette ? under->index[start + x] == value
                                                 : pixel_colour(*under, under->index[start + x]) == pixel_colour(picture, value));
        out[x] = same ? unchanged : value;
    }
}

const Enlargement& GifRecorder::enlargement_for(const Picture& picture) {
    std::optional<Enlargement>& e = picture.width >= 640 ? wide_ : narrow_;
    if (!e) e = exact_enlargement(picture.width, picture.height, format_.aspect, format_.scale);
    return *e;
}

bool GifRecorder::check(int gif_result, const char* what) {
    if (gif_result != GIF_ERROR) return true;
    if (!failed_) {
        failed_ = true;
        const int saved = errno;
        error_ = formatted(_("cannot write %s: %s"), what,
                           std::ferror(file_) && saved != 0 ? std::strerror(saved) : GifErrorString(gif_->Error));
    }
    return false;
}

}  // namespace pc
