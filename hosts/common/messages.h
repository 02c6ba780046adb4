// The platform's own texts in the user's language: --help, errors, notices,
// the window's and the terminal's titles. GNU gettext looks each English text
// up in the catalogue of the language that LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG name (po/<language>.po, built into share/locale beside bin/). The
// programs' screens are not among these texts: they stay as they are.
#pragma once

#include <string>

namespace pc {

// The English text in the user's language (the text itself without a
// catalogue). Marks the text for xgettext, which reads `_` as the keyword.
const char* _(const char* english);

// Marks an English text for xgettext without translating it: for a text
// that is translated where it is shown.
constexpr const char* N_(const char* english) { return english; }

// A translated printf format filled in: the catalogue's texts may reorder
// their arguments (%1$s, %2$s), and msgfmt --check holds a translation to the
// English text's conversions.
std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Chooses the language for the texts at start-up: LC_MESSAGES and LC_CTYPE
// from the environment, nothing else (numbers keep their point). A locale
// that is not installed still picks its catalogue, on C.UTF-8.
void start_messages();

}  // namespace pc
