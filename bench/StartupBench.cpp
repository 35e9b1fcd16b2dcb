// The start-up as the user sees it, against yardsticks measured in the same rounds: a bare Qt
// dialog program's exec -> its dialog on screen; the same program that first logs on to the
// database with the updater's driver and reads one row -> its dialog on screen; Brevant.exe's exec
// -> the splash on screen -> the selection dialog on screen; Ok pressed (an XTest key) -> the
// client's window on screen, with the release already laid out; the updater started alone, as the
// launcher starts it, -> splash -> selection (the launcher's share of the figures above is the
// difference); the installed client's own exec, with the parameters the updater gives it -> its
// window on screen. One observer on its own X connection asks the desktop every half millisecond
// for every figure. Usage: startup-bench RUNS BARE_DIALOG INSTALL_ROOT VERSION LOGON_DATABASE
// SCHEMA HOST PORT
//        DATABASE   (under an X display with a window manager, in the sandbox of
//        run-startup-bench; the last three are where the logon yardstick logs on)
#include "Desktop.h"
#include "shared/LaunchIdentity.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn as the environment of each program, so a setenv made just before a start
// reaches that program.
extern char** environ;

namespace {

using bench::Clock;
using bench::Desktop;
using bench::escapeKey;
using bench::returnKey;

constexpr auto exitLimit = std::chrono::seconds(60);
// What a user needs at least to read the dialog; the updater may use it for work it left.
constexpr auto readingTime = std::chrono::milliseconds(300);

// Titles are compared as prefixes and byte by byte. _NET_WM_NAME holds UTF-8, so the accented
// letter matches only if this source is compiled as UTF-8 too.
const std::string splashTitle = "SplashWindow";
const std::string selectionTitle = "Configuración de base de datos";
const std::string clientTitle = "Imbriq ERP";
const std::string bareTitle = "Bench yardstick";

double millisecondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The programs a round starts or adopts: the bench is their subreaper, so the updater and the
// client, whose starters end first, become its children and are ended and reaped by their ids.
class Processes {
public:
    // An orphan passes to its nearest subreaper at the moment its parent ends, so this must be set
    // before the first program is started.
    Processes() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    // fRunning still has entries here only when a round was broken off by an exception. SIGKILL
    // cannot be caught or ignored, so the blocking waitpid after it does not hang on a program
    // that refuses to end.
    ~Processes()
    {
        for (const pid_t pid : fRunning) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    Processes(const Processes&) = delete;
    Processes& operator=(const Processes&) = delete;

    // The first element of command is the path of the program; PATH is not searched for it. A
    // folder, when given, becomes the working directory of the child alone.
    pid_t start(const std::vector<std::string>& command, const std::string& folder = {})
    {
        std::vector<char*> argv;
        for (const std::string& argument : command) {
            // posix_spawn wants pointers to non-const characters but does not write to them. They
            // point into command, which outlives the call.
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        // The argument array must end with a null pointer; it carries no count.
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!folder.empty()) {
            posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        }
        pid_t pid = 0;
        const int failed =
            ::posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns the error number instead of setting errno. The throw comes before
        // the id is recorded, because there is no child to end.
        if (failed != 0) {
            throw std::runtime_error("cannot start " + command.front() + ": " +
                                     std::strerror(failed));
        }
        fRunning.push_back(pid);
        return pid;
    }

    // A descendant seen on the desktop: ended with the others should the bench fail.
    void adopt(pid_t pid)
    {
        // An id must be listed once only: the destructor would otherwise signal it again after
        // reaping it, when the system may have given the number to another process.
        if (std::find(fRunning.begin(), fRunning.end(), pid) == fRunning.end()) {
            fRunning.push_back(pid);
        }
    }

    // The exit code is dropped, since a program ended by SIGTERM reports 143 (128 + 15) and that
    // is expected here.
    void end(pid_t pid)
    {
        ::kill(pid, SIGTERM);
        awaitExit(pid, "ended program");
    }

    // Its exit code; a program that does not end in time fails the bench.
    int awaitExit(pid_t pid, const std::string& what)
    {
        const Clock::time_point limit = Clock::now() + exitLimit;
        int status = 0;
        // waitpid gives 0 while the child runs. The process must already be a child of the bench,
        // so an adopted one may be awaited only after the program that started it has ended; for
        // any other process waitpid fails at once and there is no status to read.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > limit) {
                throw std::runtime_error(what + " did not end");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Once reaped, the id may be reused, so it must leave the list before the destructor could
        // signal it.
        fRunning.erase(std::remove(fRunning.begin(), fRunning.end(), pid), fRunning.end());
        // Follows the shell's convention for signals: a program killed by SIGKILL (9) gives 137,
        // which cannot pass for success.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    // Holds the programs started or adopted and not yet reaped.
    std::vector<pid_t> fRunning;
};

struct Setup {
    std::string bareDialog;
    std::vector<std::string> logonArguments;
    std::string launcher;
    std::string client;
    std::string versionFolder;
    std::string updater;
    std::string path;
    std::string clientPath;
    std::vector<std::string> launcherArguments;
    std::vector<std::string> updaterArguments;
    std::vector<std::string> clientArguments;
};

struct Round {
    double bare = 0;
    double logonBare = 0;
    double splash = 0;
    double selection = 0;
    double updaterSplash = 0;
    double updaterSelection = 0;
    double okToClient = 0;
    double splashAfterClient = 0;
    double client = 0;
};

// A program seen on the desktop must be the installation's: nothing else is ended.
void expectProgram(pid_t pid, const std::string& executable)
{
    std::error_code error;
    // The kernel's link holds the resolved path and the comparison is textual. The installation
    // root must therefore be absolute and free of symbolic links and "..", or even the right
    // program is refused.
    const std::filesystem::path running =
        std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (pid <= 0 || error || running != std::filesystem::path(executable)) {
        throw std::runtime_error("the window of " + executable + " belongs to process " +
                                 std::to_string(pid) + ", not to that program");
    }
}

Round runRound(const Setup& setup, Desktop& desktop, Processes& processes)
{
    Round round;
    {
        const Clock::time_point start = Clock::now();
        const pid_t bare = processes.start({setup.bareDialog});
        round.bare = millisecondsBetween(start, desktop.await({bareTitle})[0].at);
        processes.end(bare);
    }
    {
        std::vector<std::string> command{setup.bareDialog};
        command.insert(command.end(), setup.logonArguments.begin(), setup.logonArguments.end());
        const Clock::time_point start = Clock::now();
        const pid_t bare = processes.start(command);
        round.logonBare = millisecondsBetween(start, desktop.await({bareTitle})[0].at);
        processes.end(bare);
    }
    {
        std::vector<std::string> command{setup.launcher};
        command.insert(command.end(), setup.launcherArguments.begin(),
                       setup.launcherArguments.end());
        const Clock::time_point start = Clock::now();
        const pid_t launcher = processes.start(command);
        const std::vector<Desktop::Seen> seen = desktop.await({splashTitle, selectionTitle});
        round.splash = millisecondsBetween(start, seen[0].at);
        round.selection = millisecondsBetween(start, seen[1].at);
        const pid_t updater = seen[1].pid;
        expectProgram(updater, setup.updater);
        processes.adopt(updater);
        if (const int code = processes.awaitExit(launcher, "Brevant.exe"); code != 0) {
            throw std::runtime_error("Brevant.exe ended with " + std::to_string(code));
        }
        std::this_thread::sleep_for(readingTime);
        desktop.focus(seen[1].window);
        const Clock::time_point ok = Clock::now();
        desktop.press(returnKey);
        const Desktop::Seen client = desktop.await({clientTitle})[0];
        round.okToClient = millisecondsBetween(ok, client.at);
        expectProgram(client.pid, setup.client);
        processes.adopt(client.pid);
        // The updater sees the window in its own time; the client ends only once it has.
        round.splashAfterClient = millisecondsBetween(client.at, desktop.awaitGone(seen[0].window));
        if (const int code = processes.awaitExit(updater, "the updater"); code != 0) {
            throw std::runtime_error("the updater ended with " + std::to_string(code));
        }
        processes.end(client.pid);
    }
    {
        // The updater alone, started as the launcher starts it: what the launcher adds to the
        // figures above is the difference. Escape cancels the selection and the updater ends.
        std::vector<std::string> command{setup.updater};
        command.insert(command.end(), setup.updaterArguments.begin(), setup.updaterArguments.end());
        const Clock::time_point start = Clock::now();
        const pid_t updater =
            processes.start(command, std::filesystem::path(setup.updater).parent_path().string());
        const std::vector<Desktop::Seen> seen = desktop.await({splashTitle, selectionTitle});
        round.updaterSplash = millisecondsBetween(start, seen[0].at);
        round.updaterSelection = millisecondsBetween(start, seen[1].at);
        std::this_thread::sleep_for(readingTime);
        desktop.focus(seen[1].window);
        desktop.press(escapeKey);
        if (const int code = processes.awaitExit(updater, "the updater"); code != 0) {
            throw std::runtime_error("the updater ended with " + std::to_string(code));
        }
    }
    {
        std::vector<std::string> command{setup.client};
        command.insert(command.end(), setup.clientArguments.begin(), setup.clientArguments.end());
        ::setenv("PATH", setup.clientPath.c_str(), 1);
        const Clock::time_point start = Clock::now();
        const pid_t client = processes.start(command, setup.versionFolder);
        ::setenv("PATH", setup.path.c_str(), 1);
        round.client = millisecondsBetween(start, desktop.await({clientTitle})[0].at);
        processes.end(client);
    }
    return round;
}

struct Figures {
    double median;
    double min;
    double max;
};

// The member pointer picks one figure out of every round. At least one round is needed, which main
// ensures by raising the run count to 1.
Figures figuresOf(const std::vector<Round>& rounds, double Round::*field)
{
    std::vector<double> values;
    for (const Round& round : rounds) {
        values.push_back(round.*field);
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count averages the two middle values: 10, 20, 30 and 50 give 25. An odd count takes
    // the middle one.
    const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

void printFigures(const char* what, const Figures& f)
{
    std::printf("%-44s median %7.1f ms   min %7.1f ms   max %7.1f ms\n", what, f.median, f.min,
                f.max);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 10) {
        std::fprintf(stderr, "usage: startup-bench RUNS BARE_DIALOG INSTALL_ROOT VERSION "
                             "LOGON_DATABASE SCHEMA HOST PORT DATABASE\n");
        return 2;
    }
    const int runs = std::max(1, std::atoi(argv[1]));
    const std::string root = argv[3];
    const std::string version = argv[4];
    const std::string logon = std::string("/LOGONDATABASE=") + argv[5];
    const std::string schema = std::string("/SCHEMA=") + argv[6];
    Setup setup;
    setup.bareDialog = argv[2];
    setup.logonArguments = {"--logon", argv[7], argv[8], argv[9]};
    setup.launcher = root + "/Brevant.exe";
    setup.updater = root + "/boot/shared/Voltari.bootstrap.exe";
    setup.versionFolder = root + "/boot/" + version;
    setup.client = setup.versionFolder + "/brevant.exe";
    setup.launcherArguments = {logon, schema};
    setup.updaterArguments = {logon, schema, launchToken.toStdString()};
    // As the updater starts it: its own parameters, the launch token among them, and /MONITOR,
    // from its version folder, which leads PATH.
    setup.clientArguments = {logon, schema, launchToken.toStdString(), "/MONITOR"};
    setup.path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    setup.clientPath = setup.versionFolder + ":" + setup.path;

    try {
        Processes processes;
        Desktop desktop;
        std::printf("warm-up round (downloads and lays out the release)\n");
        std::fflush(stdout);
        runRound(setup, desktop, processes);
        std::vector<Round> rounds;
        for (int run = 1; run <= runs; ++run) {
            Round round = runRound(setup, desktop, processes);
            rounds.push_back(round);
            std::printf("round %2d: bare %6.1f  with logon %6.1f | splash %6.1f  selection %6.1f | "
                        "Ok -> client "
                        "%6.1f  -> splash gone %6.1f | updater alone: splash %6.1f  selection "
                        "%6.1f | client alone %6.1f ms\n",
                        run, round.bare, round.logonBare, round.splash, round.selection,
                        round.okToClient, round.splashAfterClient, round.updaterSplash,
                        round.updaterSelection, round.client);
            std::fflush(stdout);
        }
        const Figures bare = figuresOf(rounds, &Round::bare);
        const Figures splash = figuresOf(rounds, &Round::splash);
        const Figures selection = figuresOf(rounds, &Round::selection);
        const Figures okToClient = figuresOf(rounds, &Round::okToClient);
        const Figures client = figuresOf(rounds, &Round::client);
        std::printf("\n%d rounds\n", runs);
        printFigures("bare dialog: exec -> dialog viewable", bare);
        const Figures logonBare = figuresOf(rounds, &Round::logonBare);
        printFigures("logon, one row, dialog: exec -> viewable", logonBare);
        printFigures("Brevant.exe: exec -> splash viewable", splash);
        printFigures("Brevant.exe: exec -> selection viewable", selection);
        printFigures("updater alone: exec -> splash viewable",
                     figuresOf(rounds, &Round::updaterSplash));
        printFigures("updater alone: exec -> selection viewable",
                     figuresOf(rounds, &Round::updaterSelection));
        printFigures("Ok -> client window viewable", okToClient);
        printFigures("client window -> splash gone", figuresOf(rounds, &Round::splashAfterClient));
        printFigures("client alone: exec -> window viewable", client);
        const double a = selection.median / bare.median;
        const double b = splash.median / bare.median;
        const double c = okToClient.median - client.median;
        const double d = selection.median / logonBare.median;
        std::printf("\nA  selection / bare  = %.2f  (goal <= 2.00)   %s\n", a,
                    a <= 2.0 ? "met" : "missed");
        std::printf("B  splash / bare     = %.2f  (goal <= 1.50)   %s\n", b,
                    b <= 1.5 ? "met" : "missed");
        std::printf("C  Ok -> client - client alone = %+.1f ms  (goal <= +50 ms)   %s\n", c,
                    c <= 50.0 ? "met" : "missed");
        std::printf("D  selection / logon yardstick = %.2f  (goal <= 1.00)   %s\n", d,
                    d <= 1.0 ? "met" : "missed");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "startup-bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
