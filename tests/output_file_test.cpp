// What writing a dump does to what is already there: a symlink stays a
// symlink, a replaced file keeps its mode, another hard link keeps the old
// content, a symlink planted where the temporary might go is not followed,
// and no temporary outlives a fatal signal, a file-size limit or a failed
// write.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fatal_signals.h"
#include "output_file.h"
#include "support/program_run.h"
#include "support/sanitizer.h"

using testing_support::bin_path;
using testing_support::read_file;
using testing_support::run_command;
using testing_support::write_file;

namespace {

namespace fs = std::filesystem;

class OutputFileTest : public testing::Test {
protected:
    std::string at(const std::string& name) const { return folder_.at(name); }

    // The names in the folder, but the ones given.
    std::vector<std::string> others(const std::vector<std::string>& known) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            const std::string name = entry.path().filename().string();
            if (std::find(known.begin(), known.end(), name) == known.end()) names.push_back(name);
        }
        return names;
    }

    // The probe's text dump of a run that ends at once.
    testing_support::RunResult dump_text(const std::string& path) {
        return run_command({bin_path("probe"), "--headless", "--keys", "0\n", "--text", path});
    }

    testing_support::TempFolder folder_{"pc_output_"};
};

TEST_F(OutputFileTest, ASymlinkStaysASymlinkAndItsTargetIsReplaced) {
    write_file(at("target.txt"), "old\n");
    fs::create_symlink("target.txt", at("link.txt"));
    const auto r = dump_text(at("link.txt"));
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_TRUE(fs::is_symlink(at("link.txt")));
    EXPECT_NE(read_file(at("target.txt")).find("comando? 0"), std::string::npos);
    EXPECT_TRUE(others({"target.txt", "link.txt"}).empty());
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsModeNotItsHardLinks) {
    for (const mode_t mode : {mode_t{0444}, mode_t{0600}, mode_t{0640}, mode_t{0755}}) {
        write_file(at("grid.txt"), "old\n");
        ASSERT_EQ(chmod(at("grid.txt").c_str(), mode), 0);
        fs::create_hard_link(at("grid.txt"), at("other-name.txt"));
        const auto r = dump_text(at("grid.txt"));
        EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
        struct stat st {};
        ASSERT_EQ(stat(at("grid.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mode;
        EXPECT_NE(read_file(at("grid.txt")).find("comando? 0"), std::string::npos);
        EXPECT_EQ(read_file(at("other-name.txt")), "old\n") << "the other hard link is a file of its own now";
        fs::remove(at("grid.txt"));
        fs::remove(at("other-name.txt"));
    }
}

// "-" is standard output (here a file, as a pipe would be): the dump goes
// there whole, and no file is made.
TEST_F(OutputFileTest, ADashWritesToStandardOutput) {
    struct Case {
        const char* option;
        std::string starts;
    };
    for (const Case& c : {Case{"--text", "probe"}, Case{"--screenshot", "\x89PNG\r\n"}}) {
        const auto r = run_command({bin_path("probe"), "--headless", "--keys", "0\n", c.option, "-"});
        EXPECT_EQ(r.exit_code, 0) << c.option << ": " << r.stderr_text;
        EXPECT_EQ(r.stdout_text.substr(0, c.starts.size()), c.starts) << c.option;
        EXPECT_FALSE(fs::exists("-")) << c.option;
    }
    const auto grid = run_command({bin_path("probe"), "--headless", "--keys", "0\n", "--text", "-"});
    EXPECT_EQ(std::count(grid.stdout_text.begin(), grid.stdout_text.end(), '\n'), 25);
}

// Symlinks planted under the name the temporary once had (the target's name
// and the process ID, known to whoever starts the process) lead nowhere.
TEST_F(OutputFileTest, APlantedSymlinkIsNotFollowed) {
    write_file(at("victim"), "precious\n");
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const std::string probe = bin_path("probe"), grid = at("grid.txt");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(go[1]);
        char byte = 0;
        if (read(go[0], &byte, 1) != 1) _exit(126);
        execl(probe.c_str(), probe.c_str(), "--headless", "--keys", "0\n", "--text", grid.c_str(), nullptr);
        _exit(127);
    }
    close(go[0]);
    const std::string pid_text = std::to_string(pid);
    for (const std::string& name : {grid + ".tmp" + pid_text, grid + ".tmp", grid + "." + pid_text, grid + "~"})
        fs::create_symlink(at("victim"), name);
    ASSERT_EQ(write(go[1], "x", 1), 1);
    close(go[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read_file(at("victim")), "precious\n");
    EXPECT_NE(read_file(grid).find("comando? 0"), std::string::npos);
    EXPECT_FALSE(fs::is_symlink(grid));
}

// A fatal signal while the file is being written: the process ends by that
// signal, the temporary is gone and the old file is untouched.
// SIGSEGV is left to builds without AddressSanitizer (support/sanitizer.h).
TEST_F(OutputFileTest, NoTemporaryOutlivesAFatalSignal) {
    std::vector<int> signals{SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM};
#ifndef PC_SANITIZER_OWNS_SEGV
    signals.push_back(SIGSEGV);
#endif
    for (const int sig : signals) {
        write_file(at("grid.txt"), "old\n");
        const std::string path = at("grid.txt");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            pc::OutputFile out;
            std::string error;
            if (!out.open(path, error)) _exit(100);
            std::fputs("half a fi", out.stream());
            std::fflush(out.stream());
            kill(getpid(), sig);
            _exit(101);  // the signal did not end the process
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig)
            << strsignal(sig) << ": status " << std::hex << status;
        EXPECT_EQ(others({"grid.txt"}), std::vector<std::string>{}) << strsignal(sig);
        EXPECT_EQ(read_file(path), "old\n") << strsignal(sig);
    }
}

// SIGKILL runs no code: the temporary has no name until the commit, so a
// process killed while it writes a file, or one written as it goes, leaves
// nothing behind and the old file as it was.
TEST_F(OutputFileTest, SigkillLeavesNoTemporary) {
    for (const bool kept_at_any_end : {false, true}) {
        write_file(at("grid.txt"), "old\n");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            pc::OutputFile out;
            std::string error;
            if (!out.open(at("grid.txt"), error)) _exit(100);
            if (kept_at_any_end && !out.keep_at_any_end(error)) _exit(100);
            std::fputs("half a fi", out.stream());
            std::fflush(out.stream());
            kill(getpid(), SIGKILL);
            _exit(101);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << std::hex << status;
        EXPECT_EQ(others({"grid.txt"}), std::vector<std::string>{}) << "kept at any end: " << kept_at_any_end;
        EXPECT_EQ(read_file(at("grid.txt")), "old\n");
    }
}

// The check before the run holds the folder that a symbolic link led to:
// switching the link during the run changes nothing, and no temporary is
// left in either folder.
TEST_F(OutputFileTest, ALinkSwitchedAfterTheCheckChangesNothing) {
    fs::create_directory(at("old"));
    fs::create_directory(at("new"));
    fs::create_directory_symlink("old", at("cur"));
    std::string reason;
    ASSERT_TRUE(pc::check_output_path(at("cur/x.csv"), reason)) << reason;
    fs::remove(at("cur"));
    fs::create_directory_symlink("new", at("cur"));
    std::string error;
    ASSERT_TRUE(pc::write_output_file(at("cur/x.csv"), "ball,bin\n", error)) << error;
    EXPECT_EQ(read_file(at("old/x.csv")), "ball,bin\n");
    EXPECT_TRUE(fs::is_empty(at("new")));
    EXPECT_EQ(std::distance(fs::directory_iterator(at("old")), fs::directory_iterator{}), 1);
}

// On a file system without unnamed files (here made by a preloaded library
// that refuses O_TMPFILE, as vfat and many NFS mounts do), the temporary is
// named from the start: the file is still put in place whole, with nothing
// beside it, and only SIGKILL leaves the temporary behind, as the README
// says.
TEST_F(OutputFileTest, WithoutUnnamedFilesANamedTemporary) {
    const std::vector<std::string> preload = {"/usr/bin/env", std::string("LD_PRELOAD=") + PC_NO_UNNAMED_FILES,
                                              "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    std::vector<std::string> argv = preload;
    for (const std::string& a : {bin_path("probe"), std::string("--headless"), std::string("--keys"), std::string("0\n"),
                                 std::string("--text"), at("grid.txt")})
        argv.push_back(a);
    const auto r = run_command(argv);
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_NE(read_file(at("grid.txt")).find("comando? 0"), std::string::npos);
    EXPECT_EQ(others({"grid.txt"}), std::vector<std::string>{});

    // The preload is what made the temporary named: SIGKILL in the run
    // leaves it, under the target's name and a suffix.
    std::vector<std::string> long_run = preload;
    for (const std::string& a : {bin_path("galton"), std::string("--headless"), std::string("--realtime"),
                                 std::string("--keys"), std::string("100\n"), std::string("--data"), at("rows.csv")})
        long_run.push_back(a);
    std::vector<char*> args;
    for (std::string& a : long_run) args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execv(args[0], args.data());
        _exit(127);
    }
    std::vector<std::string> left;
    for (int tries = 0; tries < 500 && left.empty(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        left = others({"grid.txt"});
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind("rows.csv.tmp", 0), 0u) << left[0];
    EXPECT_EQ(others({"grid.txt"}), left);
}

// A write that fails (a file-size limit, a full disk) leaves no temporary
// and the old file as it was; the run then ends with exit code 2.
TEST_F(OutputFileTest, AFailedWriteLeavesNoTemporary) {
    write_file(at("grid.txt"), "old\n");
    const std::string path = at("grid.txt");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit small{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &small);
        std::string error;
        const bool written = pc::write_output_file(path, std::string(100000, 'x'), error);
        _exit(written ? 0 : error.find("File too large") != std::string::npos ? 1 : 2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "status " << std::hex << status;
    EXPECT_EQ(others({"grid.txt"}), std::vector<std::string>{});
    EXPECT_EQ(read_file(path), "old\n");

    // The grid (2000 bytes) does not fit in the shell's one block of 512.
    const auto r = run_command({"/bin/sh", "-c", "ulimit -f 1; exec " + bin_path("probe") +
                                                     " --headless --keys '0\n' --text " + at("more.txt")});
    EXPECT_EQ(r.exit_code, 2) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("more.txt"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(others({"grid.txt"}), std::vector<std::string>{});
}

}  // namespace
