#include "host_modules.h"

#include <dlfcn.h>

#include <filesystem>

#include "messages.h"

namespace pc {
namespace {

// The folder of the running program, whatever path it was started by.
std::filesystem::path program_folder() {
    std::error_code ignored;
    return std::filesystem::read_symlink("/proc/self/exe", ignored).parent_path();
}

}  // namespace

std::string host_module_path(const std::string& name) {
    return (program_folder() / PC_MODULES_FROM_BIN / (name + ".so")).lexically_normal().string();
}

HostFactory load_host_factory(const std::string& name, std::string& error) {
    const std::string path = host_module_path(name);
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
