#include "messages.h"

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace pc {
namespace {

// The first of the variables that name the locale for messages, as
// setlocale reads them; empty when none is set.
std::string messages_locale_from_environment() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

// The user's locale for `category`, or C.UTF-8 where that locale is not
// installed (a fresh Debian has only C, C.UTF-8 and POSIX): the texts are
// UTF-8 either way. Returns whether the user's own was taken.
bool set_locale_category(int category) {
    if (std::setlocale(category, "")) return true;
    std::setlocale(category, "C.UTF-8");
    return false;
}

// gettext takes the catalogue from the locale that setlocale set; on the
// C.UTF-8 stand-in it would take none. LANGUAGE, which gettext reads before
// the locale, names the user's language instead (unless the user set it).
void keep_language_on_stand_in() {
    const char* language = std::getenv("LANGUAGE");
    if (language && *language) return;
    const std::string wanted = messages_locale_from_environment();
    if (wanted.empty() || wanted == "C" || wanted == "POSIX") return;
    setenv("LANGUAGE", wanted.c_str(), 1);
}

// The catalogues are installed beside the programs: <prefix>/bin/hats reads
// <prefix>/share/locale, in the build tree as after `cmake --install`.
// Empty when the program cannot find itself: gettext's own folder then,
// where the package puts them.
std::string catalogue_folder() {
    std::vector<char> path(4096);
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return {};
    const std::string executable(path.data(), static_cast<std::size_t>(length));
    const std::string bin = executable.substr(0, executable.rfind('/'));
    return bin.substr(0, bin.rfind('/')) + "/share/locale";
}

}  // namespace

const char* _(const char* english) { return dgettext(PC_TEXT_DOMAIN, english); }

std::string formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

void start_messages() {
    set_locale_category(LC_CTYPE);
    if (!set_locale_category(LC_MESSAGES)) keep_language_on_stand_in();
    const std::string folder = catalogue_folder();
    if (!folder.empty()) bindtextdomain(PC_TEXT_DOMAIN, folder.c_str());
    // The texts go out as UTF-8 whatever LC_CTYPE says, like the rest of
    // what the platform writes (text dumps, the terminal's screen).
    bind_textdomain_codeset(PC_TEXT_DOMAIN, "UTF-8");
}

}  // namespace pc
