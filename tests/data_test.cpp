// --data as the platform writes it for every program: a header row even when
// no trial finished, nothing else changed in the run, the file put into place
// when a signal ends the process, and names refused before the run. The
// programs' own tests check the rows against their final screens.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "program_runs.h"
#include "support/program_run.h"

extern char** environ;

using testing_support::bin_path;
using testing_support::run_command;
using testing_support::run_headless;
using testing_support::run_headless_with_data;
using testing_support::RunResult;

namespace {

std::vector<std::string> Header(const std::string& program) {
    if (program == "hats") return {"trial", "success", "successes", "experimental_probability"};
    if (program == "dice") return {"throw", "first", "second", "sum"};
    return {"ball", "bin"};
}

// Runs that end before a trial finishes: a run-time error at a prompt, or a
// key script that runs out at one. The file holds the header alone.
TEST(DataFile, HeaderAloneWhenNoTrialFinished) {
    struct Case {
        std::string program, keys;
        int exit_code;
    };
    const Case cases[] = {
        {"hats", "xzz\n", 106}, {"dice", "abc\n", 106}, {"galton", "x\n", 106},
        {"hats", "x", 124},     {"dice", "", 124},      {"galton", "{break}", 255},
    };
    for (const Case& c : cases) {
        const RunResult r = run_headless_with_data(c.program, c.keys, {"--clock", "10:00:00.00"});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.program << " " << c.keys;
        EXPECT_EQ(r.data, std::vector<std::vector<std::string>>{Header(c.program)}) << c.program << " " << c.keys;
    }
}

// The rows are written beside the run: the screen, the text grid and the
// program time are those of the same run without --data.
TEST(DataFile, TheRunIsTheSameWithoutIt) {
    for (const pc_table::ProgramRuns& run : pc_table::kProgramRuns) {
        const std::string program = run.program, keys = run.picture_keys;
        const std::vector<std::string> extra = {"--stats", "--clock", "10:00:00.00"};
        const RunResult plain = run_headless(program, keys, extra);
        const RunResult with_data = run_headless_with_data(program, keys, extra);
        EXPECT_EQ(with_data.exit_code, plain.exit_code) << program;
        EXPECT_GT(with_data.data.size(), 1u) << program;
        ASSERT_FALSE(plain.screen.index.empty()) << program;
        EXPECT_EQ(with_data.screen.index, plain.screen.index) << program;
        EXPECT_EQ(with_data.screen.palette, plain.screen.palette) << program;
        EXPECT_EQ(with_data.text, plain.text) << program;
        EXPECT_EQ(with_data.stderr_text, plain.stderr_text) << program << ": the program time differs";
    }
}

TEST(DataFile, NamesRefusedBeforeTheRun) {
    const std::string missing_folder = testing_support::unique_temp_path("") + "/no/such/folder/run.csv";
    for (const std::string& path : {std::string("/tmp"), missing_folder, std::string("/dev/null"), std::string("")}) {
        const RunResult r = run_command({bin_path("galton"), "--headless", "--keys", "5\n", "--data", path});
        EXPECT_EQ(r.exit_code, 2) << path;
        EXPECT_EQ(r.stderr_text.rfind("galton: --data: ", 0), 0u) << path << ": " << r.stderr_text;
    }
}

// A folder of its own for one run, removed with what is left in it.
class ScratchFolder {
public:
    ScratchFolder() : path_(testing_support::unique_temp_path(".d")) { mkdir(path_.c_str(), 0700); }
    ~ScratchFolder() {
        for (const std::string& name : Names()) unlink((path_ + "/" + name).c_str());
        rmdir(path_.c_str());
    }
    const std::string& path() const { return path_; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(path_.c_str())) {
            while (const dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(dir);
        }
        return names;
    }

private:
    std::string path_;
};

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int CountLines(const std::string& text) {
    int lines = 0;
    for (const char c : text) lines += c == '\n';
    return lines;
}

// Waits until the run's temporary (a file without a name in `folder`, open
// in process `pid`) holds `lines` lines.
bool TemporaryReaches(pid_t pid, const ScratchFolder& folder, int lines) {
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (int tries = 0; tries < 1000; ++tries) {
        DIR* dir = opendir(fds.c_str());
        for (dirent* e = dir ? readdir(dir) : nullptr; e; e = readdir(dir)) {
            char link[4096];
            const std::string fd = fds + "/" + e->d_name;
            const ssize_t n = readlink(fd.c_str(), link, sizeof link - 1);
            if (n <= 0) continue;
            link[n] = '\0';
            const std::string target = link;
            if (target.rfind(folder.path() + "/", 0) == 0 && std::strstr(link, "(deleted)") &&
                CountLines(ReadWhole(fd)) >= lines) {
                closedir(dir);
                return true;
            }
        }
        if (dir) closedir(dir);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A signal that ends the process mid-run leaves the rows so far in place,
// under the target's name and with its mode, and no temporary beside it.
TEST(DataFile, ASignalPutsTheRowsSoFarInPlace) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        const ScratchFolder folder;
        const std::string target = folder.path() + "/run.csv";
        std::ofstream(target) << "an older file\n";
        chmod(target.c_str(), 0640);

        const std::vector<std::string> argv = {bin_path("galton"), "--headless", "--realtime",
                                               "--keys",           "1000\n",     "--data", target};
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ), 0);
        const bool rows_written = TemporaryReaches(pid, folder, 4);
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(rows_written) << "no rows while the run went on";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;

        EXPECT_EQ(folder.Names(), std::vector<std::string>{"run.csv"});
        const auto rows = testing_support::read_csv(target);
        ASSERT_GE(rows.size(), 4u);
        EXPECT_EQ(rows[0], Header("galton"));
        for (std::size_t i = 1; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i].size(), 2u) << "row " << i;
            EXPECT_EQ(rows[i][0], std::to_string(i));
        }
        EXPECT_EQ(ReadWhole(target).back(), '\n') << "the last row is cut";
        struct stat st {};
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
    }
}

}  // namespace
