// Loaded with LD_PRELOAD by the tests: a file system without unnamed files.
// openat() with O_TMPFILE fails with EOPNOTSUPP, as on vfat or NFS, so that
// the named temporary that written files then fall back to can be tested.
#include <dlfcn.h>
#include <fcntl.h>

#include <cerrno>
#include <cstdarg>

namespace {

using OpenAt = int (*)(int, const char*, int, ...);

int open_at(const char* name, int folder, const char* path, int flags, va_list more) {
    if ((flags & __O_TMPFILE) == __O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(more, int)) : 0;
    static OpenAt real_openat = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, name));
    return real_openat(folder, path, flags, mode);
}

}  // namespace

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const int fd = open_at("openat", folder, path, flags, more);
    va_end(more);
    return fd;
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    va_list more;
    va_start(more, flags);
    const int fd = open_at("openat64", folder, path, flags, more);
    va_end(more);
    return fd;
}
