#include "window_subbuffer.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdint>
#include <cstring>
#include <string_view>

namespace pc::window {
namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // GL_RENDERER
constexpr unsigned kGlRgba = 0x1908;      // GL_RGBA
constexpr unsigned kGlUnsignedByte = 0x1401;  // GL_UNSIGNED_BYTE

// Whether the space-separated `list` holds `word`.
bool has_word(const char* list, std::string_view word) {
    std::string_view rest = list ? list : "";
    while (!rest.empty()) {
        const std::size_t end = rest.find(' ');
        if (rest.substr(0, end) == word) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

bool software_rasterizer(const char* name) {
    const std::string_view n = name ? name : "";
    return n.substr(0, 8) == "llvmpipe" || n.substr(0, 8) == "softpipe";
}

template <typename Function>
Function gl_function(const char* name) {
    return reinterpret_cast<Function>(SDL_GL_GetProcAddress(name));
}

}  // namespace

std::optional<SubBufferCopy> SubBufferCopy::find(SDL_Renderer* renderer) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strcmp(info.name, "opengl") != 0) return {};
    SDL_SysWMinfo wm;
    SDL_VERSION(&wm.version);
    if (!SDL_GetWindowWMInfo(SDL_RenderGetWindow(renderer), &wm) || wm.subsystem != SDL_SYSWM_X11) return {};
    Display* display = wm.info.x11.display;
    // Through EGL there is no GLX drawable current, and no GLX copy.
    const auto current_drawable = gl_function<unsigned long (*)()>("glXGetCurrentDrawable");
    const auto gl_string = gl_function<const unsigned char* (*)(unsigned)>("glGetString");
    const auto extensions = gl_function<const char* (*)(Display*, int)>("glXQueryExtensionsString");
    const auto copy = gl_function<CopyFunction>("glXCopySubBufferMESA");
    const auto read = gl_function<ReadFunction>("glReadPixels");
    if (!current_drawable || !gl_string || !extensions || !copy || !read) return {};
    if (current_drawable() != wm.info.x11.window) return {};
    if (!software_rasterizer(reinterpret_cast<const char*>(gl_string(kGlRenderer)))) return {};
    if (!has_word(extensions(display, DefaultScreen(display)), "GLX_MESA_copy_sub_buffer")) return {};
    return SubBufferCopy(copy, read, display, wm.info.x11.window);
#else
    (void)renderer;
    return {};
#endif
}

// OpenGL reads nothing outside the buffer: the window's top right pixel
// keeps its made-up value (of no alpha, where OpenGL reads 255) if the
// buffer is smaller.
bool SubBufferCopy::covers(Size window) const {
    std::uint8_t pixel[4] = {1, 2, 3, 0};
    read_(window.w - 1, window.h - 1, 1, 1, kGlRgba, kGlUnsignedByte, pixel);
    return pixel[3] != 0;
}

// GLX counts the rows from the bottom of the window.
void SubBufferCopy::copy(RowBand rows, Size window) const {
    copy_(display_, drawable_, 0, window.h - rows.bottom, window.w, rows.bottom - rows.top);
}

}  // namespace pc::window
