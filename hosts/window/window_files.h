// The files the window reads and writes beside the program's own: its icon,
// the user's pictures folder, and the pictures that F12 saves there, never
// over a file that is there already. Computed without SDL.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window_frame.h"

namespace pc::window {

// Where the window's icon of `program` is: the menu's 48-pixel icon, in the
// icon theme's folder beside the program's own (share/ beside bin/, in the
// build tree as where installed), named `<prefix>.<program>.png`.
std::string icon_path(const std::string& prefix, const std::string& program);

// An icon as R, G, B, A bytes, row by row.
struct Icon {
    std::vector<std::uint8_t> rgba;
    Size size;
};
// The icon in the PNG file at `path`; none where it cannot be read.
std::optional<Icon> read_icon(const std::string& path);

// The pictures folder that the text of a user-dirs.dirs file names
// (XDG_PICTURES_DIR="$HOME/..." or an absolute path, shell quoting undone),
// with `home` for $HOME; empty where it names none.
std::string pictures_folder_named(std::string_view user_dirs, const std::string& home);

// The user's pictures folder: the one ${XDG_CONFIG_HOME:-~/.config}/user-dirs.dirs
// names, where that is a folder that exists; else the current folder, by its
// absolute path (".", where that cannot be read).
std::string pictures_folder();

// Writes `bytes` into `folder` as a new file named `name`, or, where a file
// has that name already, `stem-2.png`, `stem-3.png` ...: never over an
// existing file, and never half a file under the name (the file is written
// unnamed and then linked in). Returns the path written, or empty with
// `error` saying why.
std::string save_new_file(const std::string& folder, const std::string& name, std::string_view bytes, std::string& error);

}  // namespace pc::window
