// What a careless or hostile command line gets: every option, key file and
// path that cannot be used is refused before the program runs, with exit
// code 2, one line on standard error and no file written; and the standard
// streams cannot turn a failure into a success or a success into a signal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/sanitizer.h"

using testing_support::bin_path;
using testing_support::read_file;
using testing_support::run_command;
using testing_support::write_file;

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, with the odd things a path can name.
class Refusals : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(at("folder"));
        write_file(at("plain"), "a file, not a folder\n");
        ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
        fs::create_symlink("/dev/null", at("to-null"));
        fs::create_hard_link(at("plain"), at("hard-link-of-plain"));
        fs::create_symlink("run.gif", at("to-run.gif"));  // a file still to be made
        // A device node of our own, as /dev/null is (needs the right to make one).
        have_device_ = mknod(at("device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
        make_socket(at("socket"));
        write_file(at("bom.keys"), "\xEF\xBB\xBF" "0\n");
        write_file(at("overlong.keys"), "12\n\xE0\x80\xB1\n");
        // One byte over the limit, without writing 16 MB: a sparse file.
        { std::ofstream(at("big.keys")); }
        fs::resize_file(at("big.keys"), (std::uintmax_t{16} << 20) + 1);
    }
    void TearDown() override {
        if (socket_ >= 0) close(socket_);
    }

    std::string at(const std::string& name) const { return folder_.at(name); }

    void make_socket(const std::string& path) {
        socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        ASSERT_EQ(bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }

    testing_support::TempFolder folder_{"pc_refusals_"};
    bool have_device_ = false;
    int socket_ = -1;
};

// Each row: the options that must be refused (a folder's names written
// @NAME), and a piece of what the one line on standard error says. Every
// run also asks for a text dump that must not be written.
TEST_F(Refusals, RefusedBeforeTheRun) {
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases = {
        // Paths for the dumps: nothing but a regular file is replaced.
        {{"--screenshot", "/dev/null"}, "a character device"},
        {{"--screenshot", "/dev/full"}, "a character device"},
        {{"--screenshot", "@device"}, "a character device"},
        {{"--screenshot", "@to-null"}, "a character device"},
        {{"--screenshot", "@fifo"}, "a FIFO"},
        {{"--screenshot", "@socket"}, "a socket"},
        {{"--screenshot", "@folder"}, "a directory"},
        {{"--screenshot", "@folder/"}, "a folder"},
        {{"--screenshot", "@plain/x.png"}, "Not a directory"},
        {{"--screenshot", "@missing/x.png"}, "No such file or directory"},
        {{"--screenshot", "@" + std::string(250, 'n') + ".png"}, "too long"},
        {{"--screenshot", ""}, "empty path"},
        {{"--text", ""}, "empty path"},
        // Key files: unreadable or too long, never taken as no keys.
        {{"--keys-file", "@folder"}, "Is a directory"},
        {{"--keys-file", "@missing"}, "No such file or directory"},
        {{"--keys-file", ""}, "empty path"},
        {{"--keys-file", "@big.keys"}, "longer than 16 MB"},
        {{"--keys-file", "/dev/zero"}, "longer than 16 MB"},
        // Only the shortest UTF-8 form of a character, its place in characters.
        {{"--keys-file", "@overlong.keys"}, "invalid UTF-8 at line 2, column 1"},
        {{"--keys", "\xC3\xA0\xC3\xA8\\q"}, "at character 3"},
        {{"--keys", "1\xC0\xB1"}, "invalid UTF-8 at character 2"},
        // The character the keyboard cannot type is shown, by its number
        // alone where it does not print.
        {{"--keys", "1\xE2\x82\xAC"}, "cannot type ('\xE2\x82\xAC' U+20AC) at character 2"},
        {{"--keys", "1\x01"}, "cannot type (U+0001) at character 2"},
        {{"--keys", "1\xE2\x80\x8B"}, "cannot type (U+200B) at character 2"},
        // An option that takes a value, given twice, says so.
        {{"--keys", "1", "--keys", "2"}, "--keys is given more than once"},
        {{"--speed", "2", "--speed", "2"}, "--speed is given more than once"},
        // Numbers: digits, a point, in range; nothing else.
        {{"--speed", "nan"}, "--speed"},
        {{"--speed", "inf"}, "--speed"},
        {{"--speed", "-1"}, "--speed"},
        {{"--speed", "0x10"}, "--speed"},
        {{"--speed", "1e1"}, "--speed"},
        {{"--speed", "1,5"}, "--speed"},
        {{"--speed", "0.09"}, "--speed"},
        {{"--speed", "100.01"}, "--speed"},
        {{"--speed", " 2"}, "--speed"},
        {{"--clock", "+1:00:00.00"}, "--clock"},
        {{"--clock", " 1:00:00.00"}, "--clock"},
        {{"--clock", "12:00:00.+9"}, "--clock"},
        {{"--clock", "12:00:00.1"}, "--clock"},
        {{"--record", "@run.gif", "--record-speed", "nan"}, "--record-speed"},
        {{"--record", "@run.gif", "--record-speed", "inf"}, "--record-speed"},
        {{"--record", "@run.gif", "--record-speed", "1e1"}, "--record-speed"},
        {{"--record", "@run.gif", "--record-scale", "0x2"}, "--record-scale"},
        {{"--record", "@run.gif", "--record-scale", "+2"}, "--record-scale"},
        {{"--record", "@run.gif", "--record-scale", "2.0"}, "--record-scale"},
        {{"--record", "@run.gif", "--record-scale", "0"}, "--record-scale"},
        {{"--record", "@run.gif", "--record-trial", "1e3"}, "--record-trial"},
        {{"--record", "@run.gif", "--record-trial", " 40"}, "--record-trial"},
        {{"--record", "@run.gif", "--record-trial", "60001"}, "--record-trial"},
        // The other files written: the same rules.
        {{"--record", "/dev/null"}, "a character device"},
        {{"--record", ""}, "empty path"},
        {{"--data", "@fifo"}, "a FIFO"},
        {{"--data", "@folder"}, "a directory"},
        // One file for two options: only one of them would be there at the end.
        {{"--screenshot", "@twice", "--data", "@twice"}, "the same file"},
        {{"--screenshot", "-", "--record", "-"}, "the same file"},
        {{"--screenshot", "@plain", "--data", "@hard-link-of-plain"}, "the same file"},
        {{"--text", "@new.txt", "--data", "@folder/../new.txt"}, "the same file"},
        {{"--record", "@run.gif", "--data", "@to-run.gif"}, "the same file"},
    };
    const std::string unwritten = at("unwritten.txt");
    for (const Case& c : cases) {
        std::vector<std::string> argv = {bin_path("probe"), "--headless", "--keys-file", "/dev/null"};
        if (c.args[0] == "--keys-file" || c.args[0] == "--keys") argv.resize(2);
        for (const std::string& a : c.args) argv.push_back(!a.empty() && a[0] == '@' ? at(a.substr(1)) : a);
        if (c.args[0] != "--text") argv.insert(argv.end(), {"--text", unwritten});
        if (c.args[1] == "@device" && !have_device_) continue;
        const auto r = run_command(argv);
        const std::string row = c.args[0] + " " + c.args[1].substr(0, 40) + (c.args.size() > 2 ? " " + c.args[2] + " " + c.args[3] : "");
        EXPECT_EQ(r.exit_code, 2) << row << ": " << r.stderr_text;
        EXPECT_EQ(std::count(r.stderr_text.begin(), r.stderr_text.end(), '\n'), 1) << row << ": " << r.stderr_text;
        EXPECT_NE(r.stderr_text.find(c.says), std::string::npos) << row << ": " << r.stderr_text;
        EXPECT_TRUE(r.stdout_text.empty()) << row;
        EXPECT_FALSE(fs::exists(unwritten)) << row << ": a dump was written";
        EXPECT_FALSE(fs::exists(at("run.gif"))) << row << ": a recording was written";
        fs::remove(unwritten);
        fs::remove(at("run.gif"));
    }
    // What was named is still what it was.
    struct stat st {};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    if (have_device_) {
        ASSERT_EQ(lstat(at("device").c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device node was replaced";
    }
    ASSERT_EQ(lstat(at("fifo").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_TRUE(fs::is_symlink(at("to-null")));
    EXPECT_EQ(fs::file_size(at("big.keys")), (std::uintmax_t{16} << 20) + 1);
}

TEST_F(Refusals, AcceptedNearTheEdge) {
    struct Case {
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {{"--keys-file", "@bom.keys"}},             // a byte-order mark, as Windows editors write
        {{"--keys", "\xEF\xBB\xBF" "0\n"}},
        {{"--keys", "0\n", "--speed", "0.1"}},
        {{"--keys", "0\n", "--speed", "100"}},
        {{"--keys", "0\n", "--speed", "007.50"}},
        {{"--keys", "0\n", "--clock", "23:59:59.99"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {bin_path("probe"), "--headless", "--text", at("grid.txt")};
        for (const std::string& a : c.args) argv.push_back(!a.empty() && a[0] == '@' ? at(a.substr(1)) : a);
        const auto r = run_command(argv);
        EXPECT_EQ(r.exit_code, 0) << c.args[1] << ": " << r.stderr_text;
        EXPECT_NE(read_file(at("grid.txt")).find("comando? 0"), std::string::npos) << c.args[1];
    }
}

// Memory that runs out (here under a limit of 30 MB of address space, with
// a key script of 16 MB) is one line and exit code 2, not an abort (134).
// What a key script costs is measured by scripts/keyscript_memory.sh.
// Address space is what AddressSanitizer takes terabytes of, so not there.
#if !defined(PC_SANITIZER_OWNS_SEGV)
TEST_F(Refusals, MemoryThatRunsOutIsOneLine) {
    {
        std::ofstream big(at("16mb.keys"), std::ios::binary);
        big << "1000\n" << std::string((std::size_t{16} << 20) - 6, 'x');
    }
    const std::string dice = bin_path("dice") + " --headless --clock 10:00:00.00 --keys-file " + at("16mb.keys");
    const auto short_of_memory = run_command({"/bin/sh", "-c", "ulimit -v 30000; exec " + dice});
    EXPECT_EQ(short_of_memory.exit_code, 2);
    EXPECT_EQ(short_of_memory.stderr_text, "dice: not enough memory\n");
}
#endif

// A shell line and what it must end with: write errors on standard output
// are exit code 2 with one line; a closed standard input is no empty script.
TEST_F(Refusals, StandardStreams) {
    struct Case {
        std::string shell;
        int exit_code;
        std::string says;
    };
    const std::string probe = bin_path("probe");
    const std::vector<Case> cases = {
        {probe + " --help > /dev/full", 2, "standard output"},
        {probe + " --version > /dev/full", 2, "standard output"},
        {probe + " --help >&-", 2, "standard output"},
        // A '-' dump with standard output closed went into another file's
        // temporary, which had taken descriptor 1: refused before the run.
        {probe + " --headless --keys '0\\n' --text " + at("grid.txt") + " --screenshot - >&-", 2,
         "'-' is standard output, which is closed"},
        {probe + " --headless --keys-file - <&-", 2, "standard input"},
        {probe + " --headless --keys-file - < " + at("folder"), 2, "Is a directory"},
        {probe + " --help > /dev/null", 0, ""},
    };
    for (const Case& c : cases) {
        const auto r = run_command({"/bin/sh", "-c", c.shell});
        EXPECT_FALSE(fs::exists(at("grid.txt"))) << c.shell << ": a file written in a run refused";
        EXPECT_EQ(r.exit_code, c.exit_code) << c.shell << ": " << r.stderr_text;
        EXPECT_EQ(std::count(r.stderr_text.begin(), r.stderr_text.end(), '\n'), c.says.empty() ? 0 : 1) << c.shell;
        EXPECT_NE(r.stderr_text.find(c.says), std::string::npos) << c.shell << ": " << r.stderr_text;
    }
}

// Standard error a pipe whose reader has gone: the messages are lost, the
// exit code is still the program's own.
TEST(StandardError, AClosedPipeKeepsTheExitCode) {
    struct Case {
        std::string keys;
        int exit_code;
    };
    for (const Case& c : std::vector<Case>{{"zz\n", 106}, {"", 124}, {"{nope}", 2}, {"0\n", 0}}) {
        const std::string probe = bin_path("probe");
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        close(pipe_ends[0]);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(pipe_ends[1], STDERR_FILENO);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDOUT_FILENO);
            signal(SIGPIPE, SIG_DFL);  // as a shell starts it
            execl(probe.c_str(), probe.c_str(), "--headless", "--keys", c.keys.c_str(), "--stats", nullptr);
            _exit(127);
        }
        close(pipe_ends[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << c.keys << ": ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        if (WIFEXITED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << c.keys;
        }
    }
}

}  // namespace
