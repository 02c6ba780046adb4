/*
 * Reads a whole key script into a string, from a named file or standard input. The entry function
 * settles which descriptor to read, the next step asks fstat what it is, and a loop then reads to
 * the end while counting bytes. Whichever step fails first fills the error.
 */
#include "key_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "messages.h"
#include "output_file.h"

namespace pc {
namespace {

std::string shown(const std::string& path) { return path == "-" ? _("standard input") : "'" + path + "'"; }

std::string too_long(const std::string& path, std::size_t max_bytes) {
    return formatted(_("%s is longer than %zu MB, more than a key script can be"), shown(path).c_str(), max_bytes >> 20);
}

// The error number comes in as an argument, so that nothing called while the message is built can
// change it.
std::string cannot_read(const std::string& path, int error_number) {
    return formatted(_("cannot read %s: %s"), shown(path).c_str(), std::strerror(error_number));
}

// Reads `fd` to its end, or fails once more than `max_bytes` have come.
bool read_all(int fd, const std::string& path, std::size_t max_bytes, std::string& text, std::string& error) {
    char buffer[65536];
    // Empties the string but keeps the room the caller reserved.
    text.resize(0);
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            error = cannot_read(path, errno);
            return false;
        }
        // Tested before appending, so the text never passes the limit; exactly max_bytes bytes are
        // still accepted.
        if (text.size() + static_cast<std::size_t>(got) > max_bytes) {
            error = too_long(path, max_bytes);
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

bool read_open_file(int fd, const std::string& path, std::size_t max_bytes, std::string& text, std::string& error) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        error = cannot_read(path, errno);
        return false;
    }
    // Opening a directory read-only succeeds, so it has to be refused here.
    if (S_ISDIR(st.st_mode)) {
        error = cannot_read(path, EISDIR);
        return false;
    }
    // Only a regular file tells its size beforehand; read_all counts again, as the file may grow
    // meanwhile.
    if (S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) > max_bytes) {
        error = too_long(path, max_bytes);
        return false;
    }
    // Room for the whole file at once: a string that grows by doubling holds
    // its old and new room while it copies.
    if (S_ISREG(st.st_mode)) text.reserve(static_cast<std::size_t>(st.st_size));
    return read_all(fd, path, max_bytes, text, error);
}

}  // namespace

bool read_key_file(const std::string& path, std::string& text, std::string& error, std::size_t max_bytes) {
    if (path.empty()) {
        error = _("an empty path is not a file name");
        return false;
    }
    if (path == "-" && standard_descriptor_was_closed(STDIN_FILENO)) {
        error = _("'-' is standard input, which is closed");
        return false;
    }
    if (path == "-") return read_open_file(STDIN_FILENO, path, max_bytes, text, error);
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = cannot_read(path, errno);
        return false;
    }
    const bool ok = read_open_file(fd, path, max_bytes, text, error);
    // Only a descriptor opened here is closed; standard input stays open.
    close(fd);
    return ok;
}

}  // namespace pc
