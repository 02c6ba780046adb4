// Runs a program of ours headless as a user would start it, and reads back
// what it left: exit code, standard error, the character grid and the
// screenshot's palette indices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct ScreenDump {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> index;            // palette index per pixel
    std::vector<std::uint32_t> palette;         // 0xRRGGBB per entry
    std::uint8_t at(int x, int y) const { return index[static_cast<std::size_t>(y) * width + x]; }
};

struct RunResult {
    int exit_code = -1;
    std::string stdout_text;
    std::string stderr_text;
    std::vector<std::string> text;  // 25 lines of 80 characters (UTF-8), empty if no dump
    ScreenDump screen;               // empty if no dump
    std::vector<std::vector<std::string>> data;  // --data's rows split at commas, header first
    // The text at (column, row), both from 1, `length` cells long (ASCII only).
    std::string cells(int column, int row, int length) const;
};

// A file name in the temporary folder that no other test, process or build
// tree uses: the process id and a counter.
std::string unique_temp_path(const std::string& suffix);

// The whole number that follows `key` in `text`, as --stats writes its
// figures ("program time 5000 ms, ..."); -1 where `key` is not there.
long long figure_after(const std::string& text, const std::string& key);

// The program time a run's --stats said, in milliseconds; -1 where it said none.
long long program_time_ms(const RunResult& r);

// A folder of the test's own in the temporary folder (its name begins with
// `prefix`), removed with all it holds when the object goes, however the
// test ends.
class TempFolder {
public:
    explicit TempFolder(const std::string& prefix);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string at(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A whole file's bytes (empty when it cannot be read), and a file made of `text`.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// Path of a program or tool built into the build's bin folder.
std::string bin_path(const std::string& name);

// Runs `program --headless --keys KEYS --text T --screenshot S [extra...]`.
RunResult run_headless(const std::string& program, const std::string& keys,
                       const std::vector<std::string>& extra_args = {});

// run_headless with `--data FILE` added; the file's rows in `data`.
RunResult run_headless_with_data(const std::string& program, const std::string& keys,
                                 const std::vector<std::string>& extra_args = {});

// A file's lines, each split at its commas; empty if the file is absent.
std::vector<std::vector<std::string>> read_csv(const std::string& path);

// Runs a command line as is (no options added); captures exit code and output.
RunResult run_command(const std::vector<std::string>& argv, const std::string& stdin_text = "");

// Reads an 8-bit indexed PNG; fails the current test on error.
ScreenDump read_indexed_png(const std::string& path);

}  // namespace testing_support
