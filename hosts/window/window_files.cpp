#include "window_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <png.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pc::window {
namespace {

namespace fs = std::filesystem;

// The folder of the running program, whatever path it was started by.
fs::path program_folder() {
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored).parent_path();
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A double-quoted shell word: the text between the quotes, with the
// backslash escapes undone; nullopt where it is not one.
std::optional<std::string> unquoted(std::string_view word) {
    if (word.size() < 2 || word.front() != '"' || word.back() != '"') return std::nullopt;
    std::string out;
    for (std::size_t i = 1; i + 1 < word.size(); ++i) {
        if (word[i] == '\\' && i + 2 < word.size()) ++i;
        out += word[i];
    }
    return out;
}

// The name that the n-th try gives: `name` first, then "stem-n.ext".
std::string numbered(const std::string& name, int n) {
    if (n == 1) return name;
    const std::size_t dot = name.rfind('.');
    const std::size_t stem = dot == std::string::npos ? name.size() : dot;
    return name.substr(0, stem) + "-" + std::to_string(n) + name.substr(stem);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return fsync(fd) == 0;
}

// Links the unnamed file `fd` into `folder` under the first free name.
std::string link_under_free_name(int fd, const std::string& folder, const std::string& name, std::string& error) {
    const std::string unnamed = "/proc/self/fd/" + std::to_string(fd);
    for (int n = 1; n < 1000; ++n) {
        const std::string path = (fs::path(folder) / numbered(name, n)).string();
        if (linkat(AT_FDCWD, unnamed.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return path;
        if (errno != EEXIST) break;
    }
    error = std::strerror(errno);
    return "";
}

// Where the folder's file system has no unnamed files: each name made new
// (O_EXCL), the file removed again if it cannot be written whole.
std::string create_under_free_name(const std::string& folder, const std::string& name, std::string_view bytes,
                                   std::string& error) {
    for (int n = 1; n < 1000; ++n) {
        const std::string path = (fs::path(folder) / numbered(name, n)).string();
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        const bool written = write_all(fd, bytes);
        const int saved = errno;
        if (close(fd) == 0 && written) return path;
        unlink(path.c_str());
        errno = saved ? saved : EIO;
        break;
    }
    error = std::strerror(errno);
    return "";
}

}  // namespace

std::string icon_path(const std::string& prefix, const std::string& program) {
    const fs::path path = program_folder() / ".." / "share/icons/hicolor/48x48/apps" / (prefix + "." + program + ".png");
    return path.lexically_normal().string();
}

std::optional<Icon> read_icon(const std::string& path) {
    // Opened without waiting and read only where it is a regular file: a
    // FIFO under the icon's name held the window still before its first
    // picture, deaf to every signal.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat status {};
    std::FILE* file = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? fdopen(fd, "rb") : nullptr;
    if (!file) {
        close(fd);
        return std::nullopt;
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    const bool begun = png_image_begin_read_from_stdio(&image, file);
    // An icon is a few dozen pixels wide; a huge picture there is no icon.
    constexpr png_uint_32 kLargestIcon = 1024;
    if (!begun || image.width > kLargestIcon || image.height > kLargestIcon) {
        png_image_free(&image);
        std::fclose(file);
        return std::nullopt;
    }
    image.format = PNG_FORMAT_RGBA;
    Icon icon;
    icon.size = Size{static_cast<int>(image.width), static_cast<int>(image.height)};
    icon.rgba.resize(PNG_IMAGE_SIZE(image));
    const bool read = png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr);
    png_image_free(&image);
    std::fclose(file);
    if (!read) return std::nullopt;
    return icon;
}

std::string pictures_folder_named(std::string_view user_dirs, const std::string& home) {
    std::istringstream lines{std::string(user_dirs)};
    std::string folder;
    for (std::string line; std::getline(lines, line);) {
        constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
        if (line.rfind(kKey, 0) != 0) continue;
        const std::optional<std::string> value = unquoted(std::string_view(line).substr(kKey.size()));
        if (!value) continue;
        // Only the two forms the file may hold: $HOME/... and an absolute path.
        if (value->rfind("$HOME", 0) == 0 && (value->size() == 5 || (*value)[5] == '/')) {
            folder = home.empty() ? "" : home + value->substr(5);
        } else if (value->rfind('/', 0) == 0) {
            folder = *value;
        }
    }
    return folder;
}

std::string pictures_folder() {
    const std::string home = environment("HOME");
    std::string config = environment("XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/') config = home.empty() ? "" : home + "/.config";
    std::string folder;
    std::error_code no_file;
    // Only a regular file is read: opening a FIFO would wait for a writer.
    if (!config.empty() && fs::is_regular_file(config + "/user-dirs.dirs", no_file)) {
        std::ifstream in(config + "/user-dirs.dirs");
        std::ostringstream text;
        text << in.rdbuf();
        folder = pictures_folder_named(text.str(), home);
    }
    std::error_code no_folder;
    if (!folder.empty() && fs::is_directory(folder, no_folder)) return folder;
    // The current folder by its whole name, so that the message says where.
    const fs::path current = fs::current_path(no_folder);
    return no_folder ? "." : current.string();
}

std::string save_new_file(const std::string& folder, const std::string& name, std::string_view bytes, std::string& error) {
    const int fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return create_under_free_name(folder, name, bytes, error);
    std::string path;
    if (!write_all(fd, bytes)) {
        error = std::strerror(errno);
    } else {
        path = link_under_free_name(fd, folder, name, error);
    }
    close(fd);
    return path;
}

}  // namespace pc::window
