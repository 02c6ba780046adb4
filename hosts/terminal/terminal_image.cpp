#include "terminal_image.h"

#include <glib.h>
#include <sixel.h>
#include <zlib.h>

#include <algorithm>

#include "frame.h"
#include "pixels.h"

namespace pc {
namespace {

// The largest payload of one kitty escape sequence.
constexpr std::size_t kKittyChunk = 4096;

std::string deflated(const std::vector<std::uint8_t>& bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    // `size` goes in as the room available and comes back as the length used, hence the resize
    // below. A failure gives an empty string.
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                  Z_BEST_SPEED) != Z_OK) {
        return std::string();
    }
    out.resize(size);
    return out;
}

std::string base64(const std::string& bytes) {
    gchar* text = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string out(text);
    g_free(text);
    return out;
}

// One kitty command: `keys` on the first chunk, the payload in chunks, each
// but the last with m=1.
std::string kitty_command(const std::string& keys, const std::string& payload) {
    std::string out;
    std::size_t at = 0;
    // The body runs before the test so that an empty payload still sends its command, with m=0. A
    // payload of 10000 bytes goes out as 4096, 4096 and 1808, marked m=1, m=1 and m=0. 4096 is a
    // multiple of 4, so no base64 group is split between chunks.
    do {
        const std::size_t n = std::min(kKittyChunk, payload.size() - at);
        const bool more = at + n < payload.size();
        out += "\x1b_G";
        if (at == 0) out += keys + ",";
        out += more ? "m=1;" : "m=0;";
        out.append(payload, at, n);
        out += "\x1b\\";
        at += n;
    } while (at < payload.size());
    return out;
}

// Rectangle `r` of the picture at the geometry's scale, as R, G, B bytes.
std::vector<std::uint8_t> rgb_of_rect(const Picture& p, const ImageGeometry& g, const PixelRect& r) {
    static_assert(sizeof(Rgb) == 3);
    const Enlargement e = whole_factors(Size{p.width, p.height}, g.scale_x, g.scale_y);
    const PixelRegion region{r.x * g.scale_x, r.y * g.scale_y, r.width * g.scale_x, r.height * g.scale_y};
    std::vector<Rgb> rgb(static_cast<std::size_t>(region.width) * static_cast<std::size_t>(region.height));
    map_rows(p, e, region, [&p](std::uint8_t v) { return pixel_colour(p, v); }, rgb.data(),
             static_cast<std::size_t>(region.width));
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(rgb.data());
    return std::vector<std::uint8_t>(bytes, bytes + rgb.size() * sizeof(Rgb));
}

}  // namespace

// No screen is larger than this many pixels either way, nor a cell than
// this: a terminal that says so has said its size wrongly, and a picture
// that large would only run the memory out.
constexpr long long kLargestImage = 4096;
constexpr int kLargestCell = 256;

// Cell size assumed for a sixel picture where the terminal does not say it.
constexpr int kDefaultCellWidth = 10, kDefaultCellHeight = 20;
// The widest and tallest sixel picture the host scales itself.
constexpr int kLargestScaledSixel = 2560;

bool believable_cell(int cell_width, int cell_height) {
    return cell_width > 0 && cell_height > 0 && cell_width <= kLargestCell && cell_height <= kLargestCell;
}

// The window size's figures win over the terminal's answer. Width and height are taken as a pair
// from one source, never mixed, since one bad side casts doubt on the other.
CellSize terminal_cell(int winsize_width, int winsize_height, int answered_width, int answered_height) {
    if (believable_cell(winsize_width, winsize_height)) return CellSize{winsize_width, winsize_height};
    if (believable_cell(answered_width, answered_height)) return CellSize{answered_width, answered_height};
    return CellSize{};
}

namespace {

// Holds `width` x `height` to the terminal's largest graphic, where it said
// one to believe: at least a pixel for each of its cells (a side of 0 is
// no limit on that side).
void keep_within_largest_graphic(const ImageRoom& room, int& width, int& height) {
    // One unbelievable side discards both limits: with 80 columns, a largest width of 79 also
    // drops the largest height.
    const bool too_small = (room.max_width > 0 && room.max_width < room.cols) ||
                           (room.max_height > 0 && room.max_height < room.rows);
    if (too_small) return;
    if (room.max_width > 0) width = std::min(width, room.max_width);
    if (room.max_height > 0) height = std::min(height, room.max_height);
}

}  // namespace

// Gives the cell size at which `cols` x `rows` cells stay within the largest picture, each side
// shrunk on its own. With the default 10x20 cell and 300 columns, 2560 / 300 leaves a width of 8,
// while 25 rows keep the height of 20. A side never falls below 1 pixel.
CellSize scaled_sixel_cell(const ImageRoom& room, int cols, int rows) {
    CellSize cell{kDefaultCellWidth, kDefaultCellHeight};
    if (believable_cell(room.cell_width, room.cell_height)) cell = CellSize{room.cell_width, room.cell_height};
    int most_width = kLargestScaledSixel, most_height = kLargestScaledSixel;
    keep_within_largest_graphic(room, most_width, most_height);
    // An image smaller than its cells is only smaller.
    cell.width = std::min(cell.width, std::max(1, most_width / std::max(1, cols)));
    cell.height = std::min(cell.height, std::max(1, most_height / std::max(1, rows)));
    return cell;
}

ImageGeometry image_geometry(int picture_width, int picture_height, const ImageRoom& room) {
    ImageGeometry g;
    if (room.cell_width > kLargestCell || room.cell_height > kLargestCell) {
        g.scale_x = 0;
        return g;
    }
    const int rows = std::max(1, room.rows - 1);
    const int room_width = static_cast<int>(std::min(kLargestImage, 1LL * room.cols * room.cell_width));
    const int room_height = static_cast<int>(std::min(kLargestImage, 1LL * rows * room.cell_height));
    int most_width = room_width, most_height = room_height;
    keep_within_largest_graphic(room, most_width, most_height);
    g.scale_x = picture_width > 0 ? most_width / picture_width : 0;
    const int most_scale_y = picture_height > 0 ? most_height / picture_height : 0;
    if (g.scale_x <= 0 || most_scale_y <= 0 || room.cell_width <= 0 || room.cell_height <= 0) {
        g.scale_x = 0;
        return g;
    }
    g.scale_y = std::min(nearest_row_factor(Size{picture_width, picture_height}, Aspect::Monitor, g.scale_x), most_scale_y);
    g.width = picture_width * g.scale_x;
    g.height = picture_height * g.scale_y;
    g.cols = (g.width + room.cell_width - 1) / room.cell_width;
    g.rows = (g.height + room.cell_height - 1) / room.cell_height;
    g.left = (room.cols - g.cols) / 2;
    g.top = (rows - g.rows) / 2;
    return g;
}

Picture cell_picture(const Picture& picture, const ImageGeometry& g, int cell_width, int cell_height) {
    return mapped_picture(picture, whole_factors(Size{picture.width, picture.height}, g.scale_x, g.scale_y),
                          g.cols * cell_width, g.rows * cell_height);
}

// Sixels are drawn in bands six pixels high, so heights are rounded up to whole bands: 400 becomes
// 402.
int sixel_height(int height) { return (height + 5) / 6 * 6; }

// Cuts out a piece whose height is made up to whole sixel bands. The added rows come from `whole`
// where it has them: 20 rows asked for at y = 0 give 24, the last four being the picture's own.
// Below the bottom edge they hold index 0. Only the rows are held to the picture; x + width must
// lie within it.
Picture sixel_block(const Picture& whole, int x, int y, int width, int height) {
    Picture block;
    block.width = width;
    block.height = sixel_height(height);
    block.palette = whole.palette;
    block.index.assign(static_cast<std::size_t>(block.width) * block.height, 0);
    const int rows = std::min(block.height, whole.height - y);
    for (int row = 0; row < rows; ++row) {
        const auto from = whole.index.begin() + static_cast<std::ptrdiff_t>(y + row) * whole.width + x;
        std::copy(from, from + width, block.index.begin() + static_cast<std::ptrdiff_t>(row) * width);
    }
    return block;
}

namespace {

int append_sixel_bytes(char* data, int size, void* out) {
    static_cast<std::string*>(out)->append(data, static_cast<std::size_t>(size));
    return size;
}

}  // namespace

// Sixel's own start: DCS, then P1 (0: the aspect ratio of the raster
// attributes), P2 (1: no fill of the image's area before it is drawn; the
// image paints every pixel itself), P3 (0), "q".
constexpr std::string_view kSixelStart = "\x1bP0;1;0q";

std::string sixel_image(const Picture& picture) {
    std::string out;
    sixel_output_t* output = nullptr;
    if (SIXEL_FAILED(sixel_output_new(&output, append_sixel_bytes, &out, nullptr))) return out;
    sixel_dither_t* dither = nullptr;
    // Register 0 is left out: a terminal may draw it as its background
    // (mlterm, in its own background colour), so that black is a register
    // of its own like every colour of the picture.
    const int colours = 1 + std::max<int>(2, static_cast<int>(picture.palette.size()));
    if (SIXEL_SUCCEEDED(sixel_dither_new(&dither, colours, nullptr))) {
        std::vector<unsigned char> palette(static_cast<std::size_t>(colours) * 3, 0);
        for (std::size_t i = 0; i < picture.palette.size(); ++i) {
            palette[(i + 1) * 3] = picture.palette[i].r;
            palette[(i + 1) * 3 + 1] = picture.palette[i].g;
            palette[(i + 1) * 3 + 2] = picture.palette[i].b;
        }
        sixel_dither_set_palette(dither, palette.data());
        sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
        std::vector<unsigned char> pixels(picture.index.size());
        std::transform(picture.index.begin(), picture.index.end(), pixels.begin(),
                       [](std::uint8_t v) { return static_cast<unsigned char>(v + 1); });
        if (SIXEL_FAILED(sixel_encode(pixels.data(), picture.width, picture.height, 8, dither, output))) out.clear();
        sixel_dither_unref(dither);
    }
    sixel_output_unref(output);
    // libsixel starts with a bare DCS q: P2 0, the area filled first.
    if (out.rfind("\x1bPq", 0) == 0) out.replace(0, 3, kSixelStart);
    return out;
}

PixelRect changed_rect(const Picture& before, const Picture& after) { return changed_rect(before, after, 0, after.height); }

// Finds the smallest rectangle holding every pixel that differs in rows first_row up to, but not
// including, end_row. Differences at (3, 5) and (10, 7) give x 3, y 5, width 8, height 3. `before`
// is read with the width of `after`, so both must have the same size. Indices are compared, not
// colours: a palette change alone goes unnoticed.
PixelRect changed_rect(const Picture& before, const Picture& after, int first_row, int end_row) {
    int x0 = after.width, y0 = after.height, x1 = -1, y1 = -1;
    for (int y = std::max(first_row, 0); y < std::min(end_row, after.height); ++y) {
        const std::uint8_t* a = &before.index[static_cast<std::size_t>(y) * after.width];
        const std::uint8_t* b = &after.index[static_cast<std::size_t>(y) * after.width];
        for (int x = 0; x < after.width; ++x) {
            if (a[x] == b[x]) continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = y;
        }
    }
    // x1 still at -1 means no pixel differed, and the default rectangle is returned.
    if (x1 < 0) return PixelRect{};
    return PixelRect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// The s and v keys give the scaled size, which must match the pixels rgb_of_rect() produces, as
// the terminal reads the raw RGB by them.
std::string kitty_picture(const Picture& picture, const ImageGeometry& g, int id) {
    const std::string data = base64(deflated(rgb_of_rect(picture, g, PixelRect{0, 0, picture.width, picture.height})));
    return kitty_command("a=T,q=2,C=1,f=24,o=z,i=" + std::to_string(id) + ",s=" + std::to_string(g.width) +
                             ",v=" + std::to_string(g.height),
                         data);
}

namespace {

// `rect` comes in picture pixels and is scaled here, offset and size alike, because the terminal
// holds the image at its scaled size.
std::string kitty_edit(const ImageGeometry& g, const PixelRect& rect, int id, const std::string& data) {
    return kitty_command("a=f,r=1,q=2,f=24,o=z,i=" + std::to_string(id) + ",x=" + std::to_string(rect.x * g.scale_x) +
                             ",y=" + std::to_string(rect.y * g.scale_y) + ",s=" + std::to_string(rect.width * g.scale_x) +
                             ",v=" + std::to_string(rect.height * g.scale_y),
                         data);
}

}  // namespace

std::string kitty_region(const Picture& picture, const ImageGeometry& g, const PixelRect& rect, int id) {
    // Each edit in one escape sequence, in bands of as many rows as fit in
    // it: kitty 0.26 (Debian 12's) takes the later chunks of an edit sent in
    // chunks for a new image, the rectangle's size, shown stretched.
    std::string out;
    int rows = rect.height;
    for (int y = rect.y; y < rect.y + rect.height;) {
        PixelRect band{rect.x, y, rect.width, std::min(rows, rect.y + rect.height - y)};
        std::string data = base64(deflated(rgb_of_rect(picture, g, band)));
        while (data.size() > kKittyChunk && band.height > 1) {
            // Fewer rows, in proportion, with a margin for what packs less well.
            band.height = std::max(1, static_cast<int>(band.height * kKittyChunk * 9 / (data.size() * 10)));
            data = base64(deflated(rgb_of_rect(picture, g, band)));
        }
        out += kitty_edit(g, band, id, data);
        // The next band starts from the height that just fitted, which saves repeating the same
        // failed attempts. Bands therefore never grow again within one call.
        rows = band.height;
        y += band.height;
    }
    return out;
}

std::string kitty_delete(int id) { return "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(id) + "\x1b\\"; }

}  // namespace pc
