// The window and terminal hosts as modules: a headless run loads none of
// their libraries, a program finds its modules from its own path, and a
// missing module is named, with the automatic choice going on to the next
// host.
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "host_modules.h"
#include "version.h"
#include "host_registry.h"
#include "support/program_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::bin_path;
using testing_support::run_command;

// Libraries of the displays, of sound and of the terminal's pictures.
const char* const kHostLibraries[] = {"libSDL2", "libchafa", "libglib", "libX11", "libwayland", "libpulse", "libasound"};

std::string maps_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/maps");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The process's state letter from /proc (R running, S asleep, D in a disk
// wait, Z ended); '?' where it cannot be read.
char state_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t end_of_name = stat.rfind(')');
    return end_of_name != std::string::npos && end_of_name + 2 < stat.size() ? stat[end_of_name + 2] : '?';
}

// Waits (up to 30 s) until the process sleeps: its start-up, which loads
// whatever it loads, does not.
void wait_until_asleep(pid_t pid) {
    for (int i = 0; i < 3000 && state_of(pid) != 'S'; ++i) std::this_thread::sleep_for(10ms);
}

// What a program that waits in real time has mapped once it is in its wait
// (the key is 5 s away); the program is then stopped.
std::string maps_while_waiting(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    std::string maps;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
    } else {
        wait_until_asleep(pid);
        EXPECT_EQ(state_of(pid), 'S') << "the program is not waiting";
        maps = maps_of(pid);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    return maps;
}

TEST(HostModules, AHeadlessRunMapsNoDisplaySoundOrTerminalLibrary) {
    const std::string maps =
        maps_while_waiting({bin_path("galton"), "--headless", "--realtime", "--keys", "{wait 5000}1\\n"});
    ASSERT_NE(maps.find("libstdc++"), std::string::npos) << "the maps were read while the program ran:\n" << maps;
    EXPECT_NE(maps.find("libpng"), std::string::npos) << "the screenshots' library is there from the start";
    for (const char* library : kHostLibraries) {
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is loaded:\n" << maps;
    }
}

// A copy of a program in a folder of its own has no modules beside it; a
// link to the built program finds the build's modules through it.
class HostModulesAway : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("pc_modules_" + std::to_string(getpid()));
        fs::create_directories(folder_ / "bin");
        fs::create_directories(folder_ / "linked");
        fs::copy_file(bin_path("hats"), copied(), fs::copy_options::overwrite_existing);
        fs::create_symlink(bin_path("hats"), linked());
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string copied() const { return (folder_ / "bin" / "hats").string(); }
    std::string linked() const { return (folder_ / "linked" / "hats").string(); }

private:
    fs::path folder_;
};

TEST_F(HostModulesAway, AMissingModuleIsNamedInOneLineWithItsPackageAndExitsWith2) {
    for (const pc::RegisteredHost& registered : pc::registered_hosts()) {
        if (!registered.in_module) continue;
        const char* host = registered.name;
        // The window comes in the desktop package, every other host with the programs.
        const std::string package = host == std::string("window") ? "probability-lab-window" : "probability-lab";
        SCOPED_TRACE(host);
        const auto r = run_command({copied(), std::string("--") + host});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.stderr_text.find("hats: cannot load the " + std::string(host) + " host: "), 0u) << r.stderr_text;
        EXPECT_NE(r.stderr_text.find(std::string("hosts/") + host + ".so"), std::string::npos) << r.stderr_text;
        EXPECT_NE(r.stderr_text.find(std::string("(the package ") + package + " has it)"), std::string::npos)
            << r.stderr_text;
        EXPECT_EQ(r.stderr_text.find('\n'), r.stderr_text.size() - 1) << "one line: " << r.stderr_text;
    }
}

// A module beside the copy that is not whole (a copy cut short, an
// interrupted install) is named, as a missing one is, where dlopen would map
// it all the same and end the run with SIGBUS at its first missing page.
TEST_F(HostModulesAway, AModuleCutShortIsNamedInOneLineAndExitsWith2) {
    const fs::path built = pc::host_module_path("terminal");
    const fs::path beside_copy = fs::path(copied()).parent_path() / fs::relative(built, fs::path(bin_path("hats")).parent_path());
    fs::create_directories(beside_copy.parent_path());
    const std::string whole = testing_support::read_file(built.string());
    ASSERT_GT(whole.size(), 100'000u);
    for (const std::size_t kept : {std::size_t{5000}, whole.size() / 2}) {
        SCOPED_TRACE(kept);
        testing_support::write_file(beside_copy.string(), whole.substr(0, kept));
        const auto r = run_command({copied(), "--terminal"});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_EQ(r.stderr_text.find("hats: cannot load the terminal host: " + beside_copy.lexically_normal().string()), 0u)
            << r.stderr_text;
        EXPECT_EQ(r.stderr_text.find('\n'), r.stderr_text.size() - 1) << "one line: " << r.stderr_text;
    }
}

// The automatic choice goes on past a host whose module is missing, and
// says in one line which host it passed over and why.
TEST_F(HostModulesAway, TheAutomaticChoiceGoesOnPastAMissingWindowModule) {
    const auto r = run_command({"/usr/bin/env", "DISPLAY=:0", copied(), "--keys", "x100\\n3\\n{wait 100}y"});
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(r.stderr_text.find("hats: cannot load the window host: "), 0u) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find(" (the window host passed over)\n"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(r.stderr_text.find('\n'), r.stderr_text.size() - 1) << "one line: " << r.stderr_text;
}

// Modules that are not this build's own, each refused before it can do
// harm (a FIFO would block dlopen for ever; a module of another version, or
// none of ours, would be called through a factory it does not have; headers
// that lie were read as a size of 9223372036854776312 bytes): with
// --terminal in one line and exit code 2, in the automatic choice in one
// line that says the host was passed over, the run going on headless.
class DamagedModules : public HostModulesAway {
protected:
    void SetUp() override {
        HostModulesAway::SetUp();
        built_ = pc::host_module_path("terminal");
        beside_ = fs::path(copied()).parent_path() / fs::relative(built_, fs::path(bin_path("hats")).parent_path());
        beside_ = beside_.lexically_normal();
        fs::create_directories(beside_.parent_path());
    }
    // The built module with `from` replaced by `to` (as long) everywhere.
    std::string patched(const std::string& from, const std::string& to) const {
        std::string bytes = testing_support::read_file(built_.string());
        for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
            bytes.replace(at, from.size(), to);
        return bytes;
    }

    fs::path built_, beside_;
};

TEST_F(DamagedModules, AreRefusedInOneLineAndPassedOverByTheAutomaticChoice) {
    const std::string own_version = PC_HOST_MODULE_VERSION_TEXT;
    std::string stale_version = own_version;
    stale_version[0] = stale_version[0] == '9' ? '8' : '9';
    std::string lying_headers = testing_support::read_file(built_.string());
    const std::uint64_t far = std::uint64_t{1} << 62;  // e_phoff of a 64-bit ELF header is at byte 32
    std::memcpy(lying_headers.data() + 32, &far, sizeof far);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        std::string says;
    };
    const std::vector<Case> cases = {
        {"a FIFO", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }, "is a FIFO, not a regular file"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "is a directory, not a regular file"},
        {"an empty file", [](const fs::path& p) { testing_support::write_file(p.string(), ""); }, ""},
        {"another library", [](const fs::path& p) { fs::copy_file("/lib/x86_64-linux-gnu/libz.so.1", p); },
         "is not a module of this program (it says no version)"},
        {"another version", [&](const fs::path& p) { testing_support::write_file(p.string(), patched(own_version, stale_version)); },
         "is of another build (version " + stale_version + ", this program " + own_version + ")"},
        {"headers that lie", [&](const fs::path& p) { testing_support::write_file(p.string(), lying_headers); },
         "is damaged (its headers say more than any module holds)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(beside_);
        c.make(beside_);
        const auto chosen = run_command({copied(), "--terminal"});
        EXPECT_EQ(chosen.exit_code, 2);
        EXPECT_EQ(chosen.stderr_text.find("hats: cannot load the terminal host: " + beside_.string()), 0u)
            << chosen.stderr_text;
        EXPECT_NE(chosen.stderr_text.find(c.says), std::string::npos) << chosen.stderr_text;
        EXPECT_EQ(chosen.stderr_text.find('\n'), chosen.stderr_text.size() - 1) << "one line: " << chosen.stderr_text;

        // In a terminal (script(1) gives it one), the automatic choice
        // passes the terminal host over and runs headless.
        const auto automatic = run_command({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "TERM=xterm",
                                            "/usr/bin/script", "-qec", copied() + " --keys 'x100\\n3\\n{wait 100}y'",
                                            "/dev/null"});
        EXPECT_EQ(automatic.exit_code, 0) << automatic.stdout_text;
        EXPECT_EQ(automatic.stdout_text.find("hats: cannot load the terminal host: " + beside_.string()), 0u)
            << automatic.stdout_text;
        EXPECT_NE(automatic.stdout_text.find(" (the terminal host passed over)\r\n"), std::string::npos)
            << automatic.stdout_text;
    }
}

TEST_F(HostModulesAway, AProgramStartedThroughALinkFindsItsModules) {
    const auto r = run_command({linked(), "--terminal"});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.stderr_text.find("needs standard input and output to be a terminal"), std::string::npos)
        << r.stderr_text;
}

}  // namespace

// The registry of hosts is what the command line offers: each host's option
// and help line in --help, in the registry's order, which is the automatic
// choice's, and every host the choice can take in the help's list of hosts.
TEST(HostRegistry, HelpOffersEveryHostInTheRegistrysOrder) {
    const auto r = run_command({"/usr/bin/env", "LANGUAGE=", "LC_ALL=C", bin_path("hats"), "--help"});
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::string& help = r.stdout_text;
    const std::size_t hosts_line = help.find("\nHosts: ");
    ASSERT_NE(hosts_line, std::string::npos) << help;
    std::size_t option_at = 0, chosen_at = hosts_line;
    ASSERT_GE(pc::registered_hosts().size(), 2u);
    for (const pc::RegisteredHost& host : pc::registered_hosts()) {
        SCOPED_TRACE(host.name);
        EXPECT_EQ(std::string("--") + host.name, host.option);
        const std::size_t line = help.find(std::string("\n  ") + host.option + " ", option_at);
        ASSERT_NE(line, std::string::npos) << "in order:\n" << help;
        EXPECT_EQ(help.find(host.entry.help(), line), help.find_first_not_of(' ', line + 3 + std::strlen(host.option)));
        option_at = line + 1;
        if (!host.entry.chosen_when) continue;
        chosen_at = help.find(host.entry.chosen_when(), chosen_at);
        EXPECT_LT(chosen_at, help.find('\n', hosts_line + 1)) << "in order on the hosts' line:\n" << help;
    }
    EXPECT_EQ(pc::find_host("headless"), &pc::registered_hosts().back()) << "the last host the choice can take";
    std::string options;
    for (const pc::RegisteredHost& host : pc::registered_hosts()) options += (options.empty() ? "" : ", ") + std::string(host.option);
    const auto two = run_command({"/usr/bin/env", "LANGUAGE=", "LC_ALL=C", bin_path("hats"),
                                  pc::registered_hosts().back().option, pc::registered_hosts().front().option});
    EXPECT_EQ(two.exit_code, 2);
    EXPECT_EQ(two.stderr_text, "hats: choose one of " + options + " (see --help)\n");
    EXPECT_EQ(pc::find_host("no such host"), nullptr);
}

// --stats names the host that ran, whether an option or the automatic
// choice took it.
TEST(HostRegistry, StatsNameTheHostThatRan) {
    for (const bool by_option : {true, false}) {
        SCOPED_TRACE(by_option ? "--headless" : "the automatic choice");
        std::vector<std::string> argv = {"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", bin_path("hats"),
                                         "--stats", "--keys", "x100\\n3\\n{wait 100}y"};
        if (by_option) argv.push_back("--headless");
        const auto r = run_command(argv);
        EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
        EXPECT_NE(r.stderr_text.find(", host headless\n"), std::string::npos) << r.stderr_text;
    }
}
