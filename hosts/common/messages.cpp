#include "messages.h"

#include <libintl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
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

// A language as gettext may look it up: `ll` or `ll_CC`, with a `.charset`
// and an `@modifier` dropped; empty for anything else. gettext puts the name
// into a path (<folder>/<name>/LC_MESSAGES/...): a name with a '/' or ".."
// would take a catalogue from anywhere.
std::string language_of(std::string_view locale) {
    locale = locale.substr(0, locale.find_first_of(".@"));
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const bool ll = locale.size() >= 2 && locale.size() <= 3 && std::all_of(locale.begin(), locale.end(), lower);
    if (ll) return std::string(locale);
    const std::size_t underscore = locale.find('_');
    if (underscore == std::string_view::npos || underscore < 2 || underscore > 3) return {};
    const std::string_view language = locale.substr(0, underscore), country = locale.substr(underscore + 1);
    if (!std::all_of(language.begin(), language.end(), lower)) return {};
    if (country.size() != 2 || !std::all_of(country.begin(), country.end(), upper)) return {};
    return std::string(locale);
}

// LANGUAGE is a list of languages, separated by ':': only those of the
// form above are kept.
std::string languages_of(std::string_view list) {
    std::string kept;
    while (!list.empty()) {
        const std::size_t colon = list.find(':');
        const std::string language = language_of(list.substr(0, colon));
        if (!language.empty()) kept += (kept.empty() ? "" : ":") + language;
        list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
    }
    return kept;
}

// gettext takes the catalogue from the locale that setlocale set; on the
// C.UTF-8 stand-in it would take none. LANGUAGE, which gettext reads before
// the locale, names the user's language instead (unless the user set it),
// and only a language of the form above.
void keep_language_on_stand_in() {
    const char* language = std::getenv("LANGUAGE");
    if (language && *language) return;
    const std::string wanted = language_of(messages_locale_from_environment());
    if (!wanted.empty()) setenv("LANGUAGE", wanted.c_str(), 1);
}

// What the user set in LANGUAGE goes into gettext's paths too.
void keep_only_languages_in_language() {
    const char* language = std::getenv("LANGUAGE");
    if (!language || !*language) return;
    const std::string kept = languages_of(language);
    if (kept.empty()) unsetenv("LANGUAGE");
    else if (kept != language) setenv("LANGUAGE", kept.c_str(), 1);
}

// The printf conversions of a format, as the arguments they take, in the
// order of the arguments: "%s %d" and "%2$d %1$s" both give "s,d,". A
// translation is used only where this is the English text's, so that no
// catalogue can make formatted() read an argument that is not there.
std::string conversions_of(const char* format) {
    std::vector<std::string> by_argument;
    std::size_t next = 0;
    auto take = [&](std::size_t index, std::string kind) {
        if (by_argument.size() <= index) by_argument.resize(index + 1);
        by_argument[index] += kind + "|";
    };
    // "N$" after a number: a position, counted from 1.
    auto position = [](const char*& p) -> std::size_t {
        const char* q = p;
        std::size_t n = 0;
        while (*q >= '0' && *q <= '9') n = n * 10 + static_cast<std::size_t>(*q++ - '0');
        if (*q != '$' || n == 0 || q == p) return 0;
        p = q + 1;
        return n;
    };
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        const std::size_t at = position(p);
        while (*p && std::strchr("-+ #0'", *p)) ++p;
        if (*p == '*') {
            ++p;
            const std::size_t width_at = position(p);
            take(width_at ? width_at - 1 : next++, "*");
        }
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                const std::size_t precision_at = position(p);
                take(precision_at ? precision_at - 1 : next++, "*");
            }
            while (*p >= '0' && *p <= '9') ++p;
        }
        std::string kind;
        while (*p && std::strchr("hlLqjzt", *p)) kind += *p++;
        if (!*p) return "!";  // cut short
        kind += *p;
        take(at ? at - 1 : next++, kind);
    }
    std::string all;
    for (const std::string& kinds : by_argument) all += (kinds.empty() ? "?" : kinds) + ",";
    return all;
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

// gettext opens a catalogue as it finds it, and would wait for ever on a
// FIFO under a catalogue's name: where one of ours is anything but a
// regular file, none is read and the texts stay English.
bool catalogues_are_files(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code unreadable;
    for (const fs::directory_entry& language : fs::directory_iterator(folder, unreadable)) {
        std::error_code missing;
        const fs::file_status file = fs::status(language.path() / "LC_MESSAGES" / PC_TEXT_DOMAIN ".mo", missing);
        if (fs::exists(file) && !fs::is_regular_file(file)) return false;
    }
    return true;
}

}  // namespace

const char* _(const char* english) {
    const char* translated = dgettext(PC_TEXT_DOMAIN, english);
    if (translated == english || conversions_of(translated) == conversions_of(english)) return translated;
    return english;  // a catalogue whose conversions differ would fill in the wrong values
}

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
    keep_only_languages_in_language();
    set_locale_category(LC_CTYPE);
    if (!set_locale_category(LC_MESSAGES)) keep_language_on_stand_in();
    const std::string folder = catalogue_folder();
    // "/dev/null" holds no folder, so no catalogue is found under it.
    if (!folder.empty()) bindtextdomain(PC_TEXT_DOMAIN, catalogues_are_files(folder) ? folder.c_str() : "/dev/null");
    // The texts go out as UTF-8 whatever LC_CTYPE says, like the rest of
    // what the platform writes (text dumps, the terminal's screen).
    bind_textdomain_codeset(PC_TEXT_DOMAIN, "UTF-8");
}

}  // namespace pc
