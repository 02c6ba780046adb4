/*
 * Saves the machine's screen as a palette PNG or as UTF-8 text. Both writers fill a temporary file
 * next to the target and then hand it to commit, which renames it into place, so a failed write
 * leaves an existing target as it was. Errors come back as a false result with a message naming
 * the target path.
 */
#include "screen/hosts/dumps.h"

#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "screen/font8x8.h"
#include "screen/picture.h"

namespace pc {
namespace {

// The root needs its own case: "/a.png" would otherwise give an empty folder name.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Staying in the target's folder keeps the rename within one directory; the process id keeps two
// running processes from sharing a temporary file.
std::string temporary_beside(const std::string& path) {
    return path + ".tmp" + std::to_string(getpid());
}

// Renames the finished temporary file into place, or removes it.
bool commit(const std::string& temp, const std::string& path, bool ok, std::string& error) {
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    // A failed write has already set its own error, so only a failed rename is reported here.
    if (ok) error = path + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
}

// Handles code points below 0x10000, at most three bytes. 0xFFFD becomes EF BF BD.
void append_utf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

}  // namespace

bool dump_path_usable(const std::string& path, std::string& error) {
    if (path.empty() || path.back() == '/') {
        error = "'" + path + "' is not a file name";
        return false;
    }
    const std::string folder = folder_of(path);
    // Creating and renaming a file need write and search permission on the folder, not on the
    // file.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        error = "cannot write into folder '" + folder + "': " + std::strerror(errno);
        return false;
    }
    return true;
}

bool write_screenshot(const Machine& m, const std::string& path, std::string& error) {
    const Picture picture = render_picture(m);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB_COLORMAP;
    image.colormap_entries = static_cast<png_uint_32>(picture.palette.size());
    std::vector<std::uint8_t> colormap;
    for (const Rgb& c : picture.palette) colormap.insert(colormap.end(), {c.r, c.g, c.b});

    const std::string temp = temporary_beside(path);
    const bool ok = png_image_write_to_file(&image, temp.c_str(), 0, picture.index.data(), 0, colormap.data()) != 0;
    if (!ok) error = path + ": " + image.message;
    png_image_free(&image);
    return commit(temp, path, ok, error);
}

std::string text_grid(const Machine& m) {
    std::string out;
    for (int row = 1; row <= Machine::kRows; ++row) {
        for (int column = 1; column <= Machine::kColumns; ++column) {
            const std::uint8_t c = m.grid_char(column, row);
            const char32_t u = code_to_unicode(c);
            // Codes without a Unicode value become the replacement character, so each row keeps
            // one character per column.
            append_utf8(out, u == 0 ? char32_t{0xFFFD} : u);
        }
        out += '\n';
    }
    return out;
}

bool write_text_grid(const Machine& m, const std::string& path, std::string& error) {
    const std::string temp = temporary_beside(path);
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    const std::string grid = text_grid(m);
    bool ok = std::fwrite(grid.data(), 1, grid.size(), f) == grid.size();
    // fclose comes first in the expression so that it runs even after a short write; it also
    // reports errors from the final flush.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok) error = path + ": " + std::strerror(errno);
    return commit(temp, path, ok, error);
}

}  // namespace pc
