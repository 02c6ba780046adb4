/*
 * Starts programs as child processes with standard input, output and error tied to temporary
 * files, then gathers what they leave into a RunResult. Each layer builds on the one below:
 * run_headless_with_data adds a data file to run_headless, which adds the text and screenshot
 * files and hands the whole command line to run_command. Files are read back only after the child
 * has ended, and removed afterwards. Failures to start a program or decode a screenshot are
 * reported to the current googletest test, and the caller still gets a partly filled result.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

extern char** environ;

namespace testing_support {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

namespace {

// A final newline adds no empty line at the end, and empty text gives no lines at all.
std::vector<std::string> split_lines(const std::string& s) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(s);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

}  // namespace

std::string unique_temp_path(const std::string& suffix) {
    static int counter = 0;
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/pc_test_" + std::to_string(getpid()) + "_" +
           std::to_string(counter++) + suffix;
}

// Only the first place `key` stands counts. atoll skips blanks and stops at the first character
// that is no digit, so "program time 5000 ms" gives 5000; a key with no number after it gives 0,
// not -1.
long long figure_after(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + key.size());
}

long long program_time_ms(const RunResult& r) { return figure_after(r.stderr_text, "program time "); }

TempFolder::TempFolder(const std::string& prefix) {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir ? dir : "/tmp") + "/" + prefix + "XXXXXX";
    // mkdtemp writes the chosen letters over the XXXXXX in place, so `name` must be a writable
    // buffer and holds the real path only after this call.
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a folder " + name);
    path_ = name;
}

TempFolder::~TempFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Positions outside the dump give an empty string, and substr cuts a length that runs past the
// line's end. Columns count bytes, so a multi-byte character earlier in the line shifts what
// follows.
std::string RunResult::cells(int column, int row, int length) const {
    if (row < 1 || row > static_cast<int>(text.size())) return {};
    const std::string& line = text[row - 1];
    if (column < 1 || column > static_cast<int>(line.size())) return {};
    return line.substr(column - 1, length);
}

std::string bin_path(const std::string& name) { return std::string(PC_BIN_DIR) + "/" + name; }

RunResult run_command(const std::vector<std::string>& argv, const std::string& stdin_text) {
    const std::string in_path = unique_temp_path(".in"), out_path = unique_temp_path(".out");
    const std::string err_path = unique_temp_path(".err");
    // The unnamed stream closes at the end of this statement, so the input is fully written before
    // the child opens it.
    std::ofstream(in_path, std::ios::binary) << stdin_text;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<char*> args;
    // The pointers refer to the strings in `argv`, which must stay unchanged until the spawn; the
    // null added next ends the list.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    RunResult result;
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] has to be a usable path, such as bin_path
    // gives. When the start fails, exit_code keeps its -1.
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
    } else {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child killed by a signal is reported as a shell does: SIGSEGV, 11, gives 139.
        result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.stdout_text = read_file(out_path);
    result.stderr_text = read_file(err_path);
    std::remove(in_path.c_str());
    std::remove(out_path.c_str());
    std::remove(err_path.c_str());
    return result;
}

RunResult run_headless(const std::string& program, const std::string& keys,
                       const std::vector<std::string>& extra_args) {
    const std::string text_path = unique_temp_path(".txt"), png_path = unique_temp_path(".png");
    std::vector<std::string> argv = {bin_path(program), "--headless", "--keys", keys,
                                     "--text", text_path, "--screenshot", png_path};
    argv.insert(argv.end(), extra_args.begin(), extra_args.end());
    RunResult result = run_command(argv);
    // A run may leave no screenshot, and read_indexed_png would fail the test for a missing file,
    // so it is called only when the file opens.
    if (FILE* f = std::fopen(png_path.c_str(), "rb")) {
        std::fclose(f);
        result.screen = read_indexed_png(png_path);
    }
    result.text = split_lines(read_file(text_path));
    std::remove(text_path.c_str());
    std::remove(png_path.c_str());
    return result;
}

RunResult run_headless_with_data(const std::string& program, const std::string& keys,
                                 const std::vector<std::string>& extra_args) {
    const std::string data_path = unique_temp_path(".csv");
    std::vector<std::string> args = {"--data", data_path};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    RunResult result = run_headless(program, keys, args);
    result.data = read_csv(data_path);
    std::remove(data_path.c_str());
    return result;
}

std::vector<std::vector<std::string>> read_csv(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : split_lines(read_file(path))) {
        std::vector<std::string> fields;
        std::istringstream in(line);
        // An empty field between commas is kept, but one after a final comma is not: "a,,b" gives
        // three fields, "a," gives one.
        std::string field;
        while (std::getline(in, field, ',')) fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}

ScreenDump read_indexed_png(const std::string& path) {
    ScreenDump dump;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << "cannot read PNG " << path << ": " << image.message;
        return dump;
    }
    // Checked before `format` is overwritten below, while it still describes the file itself;
    // otherwise libpng would convert a true-colour picture and the indices would not be the
    // program's own.
    if (!(image.format & PNG_FORMAT_FLAG_COLORMAP)) {
        ADD_FAILURE() << "PNG is not indexed: " << path;
        png_image_free(&image);
        return dump;
    }
    image.format = PNG_FORMAT_RGB_COLORMAP;
    dump.width = static_cast<int>(image.width);
    dump.height = static_cast<int>(image.height);
    dump.index.resize(PNG_IMAGE_SIZE(image));
    std::vector<std::uint8_t> colormap(PNG_IMAGE_COLORMAP_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, dump.index.data(), 0, colormap.data())) {
        ADD_FAILURE() << "cannot decode PNG " << path << ": " << image.message;
        return dump;
    }
    for (unsigned i = 0; i < image.colormap_entries; ++i) {
        // Three bytes per entry, red first: 0x12, 0x34, 0x56 become 0x123456.
        dump.palette.push_back((std::uint32_t{colormap[3 * i]} << 16) | (std::uint32_t{colormap[3 * i + 1]} << 8) |
                               colormap[3 * i + 2]);
    }
    return dump;
}

}  // namespace testing_support
