// Pictures and text for files, made from the machine's view: the PNG
// screenshot and the 80x25 character grid. Each file is written whole or not
// at all, through an OutputFile (output_file.h).
#pragma once

#include <string>

#include "machine.h"
#include "options.h"

namespace pc {

// 8-bit indexed PNG, one pixel per screen pixel, palette index = pixel value.
bool write_screenshot(const Machine& m, const std::string& path, std::string& error);

// 25 lines of exactly 80 characters, LF-ended, UTF-8; U+FFFD for codes
// without a character of ours.
bool write_text_grid(const Machine& m, const std::string& path, std::string& error);
std::string text_grid(const Machine& m);

// Writes --screenshot and --text; returns false (after a message on standard
// error) if one could not be written.
bool write_requested_dumps(const Machine& m, const Options& options, const char* program_name);

}  // namespace pc
