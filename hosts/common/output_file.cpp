#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "fatal_signals.h"
#include "messages.h"

namespace pc {
namespace {

// TARGET + ".tmp" + six random characters.
constexpr std::size_t kRandomLength = 6;
// 10 bytes. It must agree with what random_suffix() builds, as folder_takes() counts on it when it
// tests whether the temporary's name fits.
constexpr std::size_t kSuffixLength = 4 + kRandomLength;
constexpr int kMaxSymlinks = 40;  // as the kernel allows

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Cuts at the last slash: "a/b.png" gives "a" and "b.png" gives ".". "/b.png" needs its own case,
// as cutting there would leave an empty string.
std::string folder_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Each kind a sentence of its own, as a language may need the words in
// another order.
const char* not_regular_format(mode_t mode) {
    if (S_ISDIR(mode)) return _("'%s' is a directory, not a regular file");
    if (S_ISCHR(mode)) return _("'%s' is a character device, not a regular file");
    if (S_ISBLK(mode)) return _("'%s' is a block device, not a regular file");
    if (S_ISFIFO(mode)) return _("'%s' is a FIFO, not a regular file");
    if (S_ISSOCK(mode)) return _("'%s' is a socket, not a regular file");
    return _("'%s' is not a regular file");
}

std::string not_regular(const std::string& path, mode_t mode) { return formatted(not_regular_format(mode), path.c_str()); }

// Follows symlinks from `path` to the name that the rename must replace: the
// first name that is not a symlink (it may not exist).
bool resolve_symlinks(const std::string& path, std::string& resolved, std::string& reason) {
    std::string current = path;
    // Looks at up to 41 names, so a chain of 40 links still resolves; a longer one, or links in a
    // circle, ends in ELOOP below.
    for (int hops = 0; hops <= kMaxSymlinks; ++hops) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0) {
            // A missing name is a good answer: a new file, or the place a dangling link points to.
            // A missing folder gives ENOENT too and is left for folder_takes() to report.
            if (errno == ENOENT) {
                resolved = current;
                return true;
            }
            reason = quoted(path) + ": " + std::strerror(errno);
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            resolved = current;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), link, sizeof link);
        // readlink cuts a long target without an error, so a result that fills the buffer counts
        // as cut short.
        if (length < 0 || static_cast<std::size_t>(length) >= sizeof link) {
            reason = formatted(_("'%s': cannot read the symbolic link '%s'"), path.c_str(), current.c_str());
            return false;
        }
        const std::string target(link, static_cast<std::size_t>(length));
        // A relative link counts from the folder of the link, not from the working directory:
        // "out/last" pointing to "run1.csv" becomes "out/run1.csv".
        current = target[0] == '/' ? target : folder_of(current) + "/" + target;
    }
    reason = quoted(path) + ": " + std::strerror(ELOOP);
    return false;
}

// The folder that will hold the temporary and the target.
bool folder_takes(const std::string& path, const std::string& target, std::string& reason) {
    const std::string folder = folder_of(target);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        reason = formatted(_("'%s': folder '%s': %s"), path.c_str(), folder.c_str(), std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        reason = formatted(_("'%s': '%s' is not a folder"), path.c_str(), folder.c_str());
        return false;
    }
    // Creating and renaming a name needs write and search permission on the folder. The target's
    // own permissions do not matter here, as it is replaced and not written to.
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        reason = formatted(_("'%s': cannot write into folder '%s': %s"), path.c_str(), folder.c_str(), std::strerror(errno));
        return false;
    }
    const long name_max = pathconf(folder.c_str(), _PC_NAME_MAX);
    // pathconf gives -1 both for no limit and for an error; NAME_MAX then stands in. With a limit
    // of 255, a name of 245 bytes just fits and one of 246 is refused.
    const std::size_t limit = name_max > 0 ? static_cast<std::size_t>(name_max) : NAME_MAX;
    const std::string name = name_of(target);
    if (name.size() + kSuffixLength > limit) {
        reason = formatted(_("'%s': the name is too long to have a temporary beside it (%zu + %zu bytes, at most %zu)"),
                           path.c_str(), name.size(), kSuffixLength, limit);
        return false;
    }
    // PATH_MAX counts the terminating zero, so a length equal to it is already too long.
    if (target.size() + kSuffixLength >= PATH_MAX) {
        reason = formatted(_("'%s': the path is too long"), path.c_str());
        return false;
    }
    return true;
}

// check_output_path for a path that is not "-", giving the resolved target.
bool check_file_path(const std::string& path, std::string& target, std::string& reason) {
    // back() needs a path that is not empty; both callers refuse an empty one first.
    if (path.back() == '/') {
        reason = formatted(_("'%s' names a folder, not a file"), path.c_str());
        return false;
    }
    struct stat st {};
    // stat lets the kernel follow the links, which also catches those whose text is no real path,
    // such as /dev/stdout bound to a pipe. A failing stat is no refusal, as the file may not exist
    // yet.
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        reason = not_regular(path, st.st_mode);
        return false;
    }
    if (!resolve_symlinks(path, target, reason)) return false;
    // Asked again of the resolved name, since that is the one the rename will replace.
    if (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        reason = not_regular(path, st.st_mode);
        return false;
    }
    return folder_takes(path, target, reason);
}

bool check_standard_output(std::string& reason) {
    if (standard_descriptor_was_closed(STDOUT_FILENO)) {
        reason = _("'-' is standard output, which is closed");
        return false;
    }
    if (isatty(STDOUT_FILENO)) {
        reason = _("'-' is standard output, which is a terminal");
        return false;
    }
    return true;
}

std::string random_suffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kRandomLength] = {};
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No entropy to be had: the name need only be unused, which O_EXCL checks.
        static unsigned counter = 0;
        // The counter changes the seed at each call, so a retry after a taken name tries another
        // one.
        const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter * 40503u;
        for (std::size_t i = 0; i < kRandomLength; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string suffix = ".tmp";
    // The - 1 leaves out the string's terminating zero, so 62 characters remain: byte 65 gives
    // index 3, a "d".
    for (unsigned char b : bytes) suffix += kLetters[b % (sizeof kLetters - 1)];
    return suffix;
}

// A replaced file keeps its owner, group and mode. Owner first: chown clears
// the set-user-ID bits that chmod then puts back. Where the process may not
// give the file its owner, the group alone may still be allowed.
void keep_attributes(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Neither allowed: the file belongs to whoever runs the program.
    }
    // The mask drops the file type and keeps the permission, set-ID and sticky bits: 0100644
    // becomes 0644.
    fchmod(fd, old.st_mode & 07777);
}

// The folders that the checks before the run held open, by the path as the
// user gave it, with the name in each that the file replaces.
struct HeldFolder {
    std::string path;
    int fd = -1;
    std::string name;
};
std::vector<HeldFolder>& held_folders() {
    static std::vector<HeldFolder> folders;
    return folders;
}

const HeldFolder* held_folder(const std::string& path) {
    for (const HeldFolder& f : held_folders()) {
        if (f.path == path) return &f;
    }
    return nullptr;
}

// Checks `path` and opens the folder of its resolved target; -1 with
// `reason` when it cannot.
int check_and_open_folder(const std::string& path, std::string& name, std::string& reason) {
    std::string target;
    if (!check_file_path(path, target, reason)) return -1;
    const std::string folder = folder_of(target);
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        reason = formatted(_("'%s': folder '%s': %s"), path.c_str(), folder.c_str(), std::strerror(errno));
        return -1;
    }
    name = name_of(target);
    return fd;
}

// Checks `path` and holds its folder to the end of the process (the first
// check's folder where it was checked before).
bool check_and_hold(const std::string& path, std::string& reason) {
    std::string name;
    const int fd = check_and_open_folder(path, name, reason);
    if (fd < 0) return false;
    if (held_folder(path)) close(fd);
    else held_folders().push_back(HeldFolder{path, fd, name});
    return true;
}

// /proc/self/fd is what links an unnamed temporary without privilege.
bool unnamed_files_can_be_linked() {
    static const bool can = access("/proc/self/fd", X_OK) == 0;
    return can;
}

// The errors by which openat says that the file system has no O_TMPFILE.
bool no_unnamed_files_here(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

bool standard_closed[3] = {false, false, false};

}  // namespace

void guard_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        standard_closed[fd] = true;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

bool standard_descriptor_was_closed(int fd) { return fd >= 0 && fd <= 2 && standard_closed[fd]; }

bool check_output_path(const std::string& path, std::string& reason) {
    if (path.empty()) {
        reason = _("an empty path is not a file name");
        return false;
    }
    if (path == "-") return check_standard_output(reason);
    return check_and_hold(path, reason);
}

bool same_output_file(const std::string& a, const std::string& b) {
    if (a == "-" || b == "-") return a == b;
    // A place is the folder's device and inode and the name in it, which
    // is what the rename replaces.
    struct Place {
        dev_t device = 0;
        ino_t inode = 0;
        std::string name;
    };
    auto place_of = [](const std::string& path, Place& place) {
        std::string target, reason;
        struct stat st {};
        // Only the folder has to exist, so two files not yet written can be compared: "out/a.png"
        // and "./out/a.png" give the same device, inode and name.
        if (!resolve_symlinks(path, target, reason) || stat(folder_of(target).c_str(), &st) != 0) return false;
        place = Place{st.st_dev, st.st_ino, name_of(target)};
        return true;
    };
    Place pa, pb;
    // Without a place for both, the spelling is all that is left to compare.
    if (!place_of(a, pa) || !place_of(b, pb)) return a == b;
    return pa.device == pb.device && pa.inode == pb.inode && pa.name == pb.name;
}

// After a commit() the stream is null, so nothing is removed here.
OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(const std::string& path, std::string& error) {
    discard();
    shown_path_ = path;
    if (path.empty()) {
        error = _("an empty path is not a file name");
        return false;
    }
    if (path == "-") {
        if (!check_standard_output(error)) return false;
        stream_ = stdout;
        to_stdout_ = true;
        return true;
    }
    if (const HeldFolder* folder = held_folder(path)) {
        folder_fd_ = folder->fd;
        target_name_ = folder->name;
    } else {
        // Not checked before the run (a picture the window saves): held while open.
        owned_folder_fd_ = folder_fd_ = check_and_open_folder(path, target_name_, error);
        if (folder_fd_ < 0) return false;
    }
    struct stat st {};
    if (fstatat(folder_fd_, target_name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISLNK(st.st_mode)) {
        error = not_regular(path, st.st_mode);
        return false;
    }
    install_fatal_signal_cleanup();
    std::string why;
    if (unnamed_files_can_be_linked() && create_unnamed(why)) return true;
    if (!why.empty()) {
        error = why;
        return false;
    }
    return create_named(error);
}

// An unnamed temporary in the held folder; false with `error` empty where
// the file system has none.
bool OutputFile::create_unnamed(std::string& error) {
    const FatalSignalsBlocked blocked;  // no signal between creating and registering
    const int fd = openat(folder_fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (!no_unnamed_files_here(errno)) {
            error = formatted(_("'%s': cannot create a temporary file: %s"), shown_path_.c_str(), std::strerror(errno));
        }
        return false;
    }
    temp_name_ = target_name_ + random_suffix();  // the name it takes if a fatal signal keeps it
    temp_slot_ = register_temporary(folder_fd_, fd, temp_name_.c_str());
    unnamed_ = true;
    return open_stream(fd, error);
}

// The stream on the temporary `fd`, once it is registered for a fatal
// signal; where it is not, or the stream cannot be had, the temporary is
// given up (a named one removed).
bool OutputFile::open_stream(int fd, std::string& error) {
    stream_ = temp_slot_ < 0 ? nullptr : fdopen(fd, "wb");
    if (stream_) return true;
    close(fd);
    if (!unnamed_) unlinkat(folder_fd_, temp_name_.c_str(), 0);
    unregister_temporary(temp_slot_);
    temp_slot_ = -1;
    error = formatted(_("'%s': cannot keep track of the temporary file"), shown_path_.c_str());
    return false;
}

bool OutputFile::create_named(std::string& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_name_ = target_name_ + random_suffix();
        const FatalSignalsBlocked blocked;  // no signal between creating and registering
        const int fd = openat(folder_fd_, temp_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            error = formatted(_("'%s': cannot create '%s': %s"), shown_path_.c_str(), temp_name_.c_str(), std::strerror(errno));
            return false;
        }
        temp_slot_ = register_temporary(folder_fd_, -1, temp_name_.c_str());
        unnamed_ = false;
        return open_stream(fd, error);
    }
    error = formatted(_("'%s': no unused temporary name beside it"), shown_path_.c_str());
    return false;
}

// The unnamed temporary gets a fresh name beside the target, which the
// rename then moves over it (linkat cannot replace a name).
bool OutputFile::link_to_fresh_name(std::string& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = target_name_ + random_suffix();
        const FatalSignalsBlocked blocked;  // named and registered as one step
        if (link_unnamed_file(fileno(stream_), folder_fd_, name.c_str())) {
            temp_name_ = name;
            temporary_now_named(temp_slot_, name.c_str());
            unnamed_ = false;
            return true;
        }
        if (errno != EEXIST) break;
    }
    error = quoted(shown_path_) + ": " + std::strerror(errno);
    return false;
}

bool OutputFile::commit(std::string& error) {
    if (!stream_) {
        error = formatted(_("'%s': not open"), shown_path_.c_str());
        return false;
    }
    if (to_stdout_) {
        const bool ok = std::fflush(stdout) == 0 && !std::ferror(stdout);
        if (!ok) error = formatted(_("standard output: %s"), std::strerror(errno));
        stream_ = nullptr;
        to_stdout_ = false;
        return ok;
    }
    bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
    int failure = errno;
    struct stat old {};
    const bool replacing = fstatat(folder_fd_, target_name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (ok && replacing && S_ISREG(old.st_mode)) keep_attributes(fileno(stream_), old);
    if (!ok) {
        error = quoted(shown_path_) + ": " + std::strerror(failure ? failure : EIO);
    } else if (replacing && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode)) {
        // Changed since the checks: never put a file in the place of a device.
        ok = false;
        error = not_regular(shown_path_, old.st_mode);
    } else if (unnamed_) {
        ok = link_to_fresh_name(error);
    }
    if (std::fclose(stream_) != 0 && ok) {
        ok = false;
        error = quoted(shown_path_) + ": " + std::strerror(errno);
    }
    stream_ = nullptr;
    if (ok && renameat(folder_fd_, temp_name_.c_str(), folder_fd_, target_name_.c_str()) != 0) {
        ok = false;
        error = quoted(shown_path_) + ": " + std::strerror(errno);
    }
    if (!ok && !unnamed_) unlinkat(folder_fd_, temp_name_.c_str(), 0);
    unregister_temporary(temp_slot_);
    temp_slot_ = -1;
    unnamed_ = false;
    release_owned_folder();
    return ok;
}

bool OutputFile::keep_at_any_end(std::string& error) {
    if (to_stdout_) return true;
    if (!stream_) {
        error = formatted(_("'%s': not open"), shown_path_.c_str());
        return false;
    }
    struct stat old {};
    if (fstatat(folder_fd_, target_name_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
        keep_attributes(fileno(stream_), old);
    }
    if (!keep_temporary_at_any_end(temp_slot_, target_name_.c_str())) {
        error = formatted(_("'%s': cannot keep track of the temporary file"), shown_path_.c_str());
        return false;
    }
    return true;
}

void OutputFile::discard() {
    if (to_stdout_) {
        std::fflush(stdout);
    } else if (stream_) {
        unregister_temporary(temp_slot_);
        std::fclose(stream_);
        if (!unnamed_) unlinkat(folder_fd_, temp_name_.c_str(), 0);
    }
    stream_ = nullptr;
    to_stdout_ = false;
    unnamed_ = false;
    temp_slot_ = -1;
    release_owned_folder();
}

void OutputFile::release_owned_folder() {
    if (owned_folder_fd_ >= 0) close(owned_folder_fd_);
    owned_folder_fd_ = -1;
}

bool write_output_file(const std::string& path, std::string_view content, std::string& error) {
    OutputFile out;
    if (!out.open(path, error)) return false;
    // A full count proves little, as the bytes may still be in the stream's buffer; commit() finds
    // later errors. Empty content passes as 0 of 0 and gives an empty file.
    if (std::fwrite(content.data(), 1, content.size(), out.stream()) != content.size()) {
        error = quoted(path) + ": " + std::strerror(errno);
        return false;  // the destructor removes the temporary
    }
    return out.commit(error);
}

}  // namespace pc
