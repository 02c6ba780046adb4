#include "host_modules.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "messages.h"
#include "version.h"

namespace pc {
namespace {

// The folder of the running program, whatever path it was started by.
std::filesystem::path program_folder() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
}

// No module is anywhere near this large: program headers that say more are
// not believed.
constexpr std::uintmax_t kLargestModule = std::uintmax_t{1} << 30;

// The bytes a module's loadable segments reach; 0 where the file is no ELF
// file of this machine's class, which dlopen then refuses by itself, and
// kUnbelievable where its program headers say more than any module holds.
// A file shorter than that (a copy cut short) would be mapped by dlopen all
// the same, and the first touch of its missing pages end the run with SIGBUS.
constexpr std::uintmax_t kUnbelievable = ~std::uintmax_t{0};
std::uintmax_t bytes_the_segments_need(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    ElfW(Ehdr) header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return 0;
    if (std::string_view(reinterpret_cast<const char*>(header.e_ident), SELFMAG) != ELFMAG ||
        header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_phentsize != sizeof(ElfW(Phdr))) {
        return 0;
    }
    if (header.e_phoff > kLargestModule) return kUnbelievable;
    std::uintmax_t needed = header.e_phoff + std::uintmax_t{header.e_phnum} * sizeof(ElfW(Phdr));
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    if (!in.read(reinterpret_cast<char*>(segments.data()), static_cast<std::streamsize>(segments.size() * sizeof(ElfW(Phdr))))) {
        return needed;
    }
    for (const ElfW(Phdr)& segment : segments) {
        if (segment.p_type != PT_LOAD) continue;
        if (segment.p_offset > kLargestModule || segment.p_filesz > kLargestModule) return kUnbelievable;
        needed = std::max<std::uintmax_t>(needed, segment.p_offset + segment.p_filesz);
    }
    return needed;
}

// The Debian package a host's module comes with: the window, with SDL2, in a
// package of its own (a server installs none of its libraries), the others
// with the programs.
const char* package_of_host(const std::string& name) {
    return name == "window" ? PC_WINDOW_HOST_PACKAGE : PC_PACKAGE_NAME;
}

// Each kind a sentence of its own, as a language may need the words in
// another order.
const char* not_regular_format(mode_t mode) {
    if (S_ISDIR(mode)) return _("cannot load the %s host: %s is a directory, not a regular file");
    if (S_ISFIFO(mode)) return _("cannot load the %s host: %s is a FIFO, not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return _("cannot load the %s host: %s is a device, not a regular file");
    return _("cannot load the %s host: %s is not a regular file");
}

// The checks before dlopen: a regular file (a FIFO would block dlopen for
// ever, a device be read), whole.
bool module_file_fits(const std::string& name, const std::string& path, std::string& error) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        error = formatted(_("cannot load the %s host: %s is not installed (the package %s has it)"), name.c_str(),
                          path.c_str(), package_of_host(name));
        return false;
    }
    if (stat(path.c_str(), &st) != 0) {
        error = formatted(_("cannot load the %s host: %s: %s"), name.c_str(), path.c_str(), std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = formatted(not_regular_format(st.st_mode), name.c_str(), path.c_str());
        return false;
    }
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    const std::uintmax_t needed = bytes_the_segments_need(path);
    if (needed == kUnbelievable) {
        error = formatted(_("cannot load the %s host: %s is damaged (its headers say more than any module holds)"),
                          name.c_str(), path.c_str());
        return false;
    }
    if (size < needed) {
        error = formatted(_("cannot load the %s host: %s is cut short (%ju of its %ju bytes)"), name.c_str(), path.c_str(),
                          size, needed);
        return false;
    }
    return true;
}

// After dlopen: the module says the version and the interface it was built
// with, the program's own, or it is of another build.
bool module_version_fits(const std::string& name, const std::string& path, void* module, std::string& error) {
    const auto* version = static_cast<const char*>(dlsym(module, "pc_host_module_version"));
    if (!version) {
        error = formatted(_("cannot load the %s host: %s is not a module of this program (it says no version)"),
                          name.c_str(), path.c_str());
        return false;
    }
    const std::string_view own = PC_HOST_MODULE_VERSION_TEXT;
    if (std::string_view(version, strnlen(version, own.size() + 1)) != own) {
        error = formatted(_("cannot load the %s host: %s is of another build (version %s, this program %s)"),
                          name.c_str(), path.c_str(), std::string(version, strnlen(version, 64)).c_str(),
                          std::string(own).c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string host_module_path(const std::string& name) {
    return (program_folder() / PC_MODULES_FROM_BIN / (name + ".so")).lexically_normal().string();
}

HostFactory load_host_factory(const std::string& name, std::string& error) {
    const std::string path = host_module_path(name);
    if (!module_file_fits(name, path, error)) return nullptr;
    // Every symbol resolved now, so that a missing one is told here rather
    // than ending the run at its first use.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        error = formatted(_("cannot load the %s host: %s"), name.c_str(), dlerror());
        return nullptr;
    }
    if (!module_version_fits(name, path, module, error)) {
        dlclose(module);
        return nullptr;
    }
    const std::string symbol = "pc_" + name + "_host_factory";
    const auto* factory = static_cast<const HostFactory*>(dlsym(module, symbol.c_str()));
    if (!factory) {
        error = formatted(_("cannot load the %s host: %s has no %s"), name.c_str(), path.c_str(), symbol.c_str());
        dlclose(module);
        return nullptr;
    }
    return *factory;
}

}  // namespace pc
