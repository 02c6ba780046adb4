#include "host_modules.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "messages.h"

namespace pc {
namespace {

// The folder of the running program, whatever path it was started by.
std::filesystem::path program_folder() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
}

// The bytes a module's loadable segments reach; 0 where the file is no ELF
// file of this machine's class, which dlopen then refuses by itself. A file
// shorter than that (a copy cut short) would be mapped by dlopen all the
// same, and the first touch of its missing pages end the run with SIGBUS.
std::uintmax_t bytes_the_segments_need(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    ElfW(Ehdr) header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header)) return 0;
    if (std::string_view(reinterpret_cast<const char*>(header.e_ident), SELFMAG) != ELFMAG ||
        header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_phentsize != sizeof(ElfW(Phdr))) {
        return 0;
    }
    std::uintmax_t needed = header.e_phoff + std::uintmax_t{header.e_phnum} * sizeof(ElfW(Phdr));
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    in.seekg(static_cast<std::streamoff>(header.e_phoff));
    if (!in.read(reinterpret_cast<char*>(segments.data()), static_cast<std::streamsize>(segments.size() * sizeof(ElfW(Phdr))))) {
        return needed;
    }
    for (const ElfW(Phdr)& segment : segments) {
        if (segment.p_type == PT_LOAD) needed = std::max<std::uintmax_t>(needed, segment.p_offset + segment.p_filesz);
    }
    return needed;
}

// The Debian package a host's module comes with: the window, with SDL2, in a
// package of its own (a server installs none of its libraries), the others
// with the programs.
const char* package_of_host(const std::string& name) {
    return name == "window" ? PC_WINDOW_HOST_PACKAGE : PC_PACKAGE_NAME;
}

}  // namespace

std::string host_module_path(const std::string& name) {
    return (program_folder() / PC_MODULES_FROM_BIN / (name + ".so")).lexically_normal().string();
}

HostFactory load_host_factory(const std::string& name, std::string& error) {
    const std::string path = host_module_path(name);
    std::error_code no_size;
    const std::uintmax_t size = std::filesystem::file_size(path, no_size);
    if (no_size == std::errc::no_such_file_or_directory) {
        error = formatted(_("cannot load the %s host: %s is not installed (the package %s has it)"), name.c_str(),
                          path.c_str(), package_of_host(name));
        return nullptr;
    }
    if (const std::uintmax_t needed = bytes_the_segments_need(path); !no_size && size < needed) {
        error = formatted(_("cannot load the %s host: %s is cut short (%ju of its %ju bytes)"), name.c_str(), path.c_str(),
                          size, needed);
        return nullptr;
    }
    // Every symbol resolved now, so that a missing one is told here rather
    // than ending the run at its first use.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        error = formatted(_("cannot load the %s host: %s"), name.c_str(), dlerror());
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
