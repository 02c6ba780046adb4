/*
 * Turns the machine's screen into a PNG or a text grid and writes it to a path.
 * write_requested_dumps checks the options and prints the messages; the functions under it return
 * false and fill in the error text. The picture is encoded straight into the OutputFile's stream
 * and committed only after libpng succeeds, while the text is built whole in memory first.
 */
#include "dumps.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "font8x8.h"
#include "messages.h"
#include "output_file.h"
#include "picture.h"
#include "utf8.h"

namespace pc {

namespace {

// libpng reports errors through longjmp; keep what it said for the message.
void png_failed(png_structp png, png_const_charp message) {
    *static_cast<std::string*>(png_get_error_ptr(png)) = message;
    // libpng requires that an error handler not return; this jump makes the setjmp in
    // write_indexed_png return 1.
    png_longjmp(png, 1);
}

// Written with libpng's full interface: its simplified one would choose a
// bit depth of 1 or 2 for small palettes, and the files are 8-bit indexed.
bool write_indexed_png(const Picture& picture, FILE* file, std::string& error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, png_failed, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    // The palette and row tables are filled before setjmp, so a jump back on an error skips no
    // vector's destructor.
    std::vector<png_color> palette;
    for (const Rgb& c : picture.palette) palette.push_back(png_color{c.r, c.g, c.b});
    std::vector<png_bytep> rows;
    for (int y = 0; y < picture.height; ++y)
        rows.push_back(const_cast<png_bytep>(picture.index.data() + static_cast<std::size_t>(y) * picture.width));

    // Set only after the last write call, so after a jump it is still false, and both outcomes go
    // on to the destroy call.
    bool ok = false;
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                     PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
        png_set_rows(png, info, rows.data());
        png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    return ok;
}

}  // namespace

bool write_screenshot(const Machine& m, const std::string& path, std::string& error) {
    OutputFile out;
    if (!out.open(path, error)) return false;
    std::string why;
    if (!write_indexed_png(render_picture(m), out.stream(), why)) {
        error = "'" + path + "': " + why;
        return false;  // the OutputFile removes the temporary
    }
    return out.commit(error);
}

std::string text_grid(const Machine& m) {
    std::string out;
    for (int row = 1; row <= Machine::kRows; ++row) {
        for (int column = 1; column <= Machine::kColumns; ++column) {
            const std::uint8_t c = m.grid_char(column, row);
            const char32_t u = code_to_unicode(c);
            // One character for each cell but sometimes several bytes, so lines can differ in byte
            // length.
            utf8::append(out, u == 0 ? char32_t{0xFFFD} : u);
        }
        out += '\n';
    }
    return out;
}

bool write_text_grid(const Machine& m, const std::string& path, std::string& error) {
    return write_output_file(path, text_grid(m), error);
}

// An empty path skips its dump. A failed screenshot does not stop the text from being tried, and
// either failure makes the result false.
bool write_requested_dumps(const Machine& m, const Options& options, const char* program_name) {
    bool ok = true;
    std::string error;
    if (!options.screenshot_path.empty() && !write_screenshot(m, options.screenshot_path, error)) {
        std::fprintf(stderr, "%s\n", formatted(_("%s: cannot write the screenshot: %s"), program_name, error.c_str()).c_str());
        ok = false;
    }
    if (!options.text_path.empty() && !write_text_grid(m, options.text_path, error)) {
        std::fprintf(stderr, "%s\n", formatted(_("%s: cannot write the text: %s"), program_name, error.c_str()).c_str());
        ok = false;
    }
    return ok;
}

}  // namespace pc
