/*
 * Starts programs with fork and execve and watches for their end on a separate thread. start
 * builds the argument and environment arrays before it forks, then reads a pipe to learn whether
 * the exec worked, so a program that cannot be run raises an error in the caller. watchExit's
 * thread sleeps on the child and on an eventfd; stopWatching sets a flag, signals that eventfd and
 * joins the thread. The thread reaches State through a plain pointer, so it must be joined before
 * State is destroyed.
 */
#include "ChildProcess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

constexpr int aboveNormalNice = -5;

// The child between fork and exec may only make async-signal-safe calls.
[[noreturn]] void execChild(const char* program, char* const* argv, char* const* envp,
                            int errorPipe)
{
    // A blocked signal and an ignored SIGPIPE both survive execve; without these resets the new
    // program would start with this process's settings.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    std::signal(SIGPIPE, SIG_DFL);
    // Raising the priority needs a right that ordinary users lack; that refusal is fine.
    ::setpriority(PRIO_PROCESS, 0, aboveNormalNice);
    // Nothing this process has open reaches the new program.
    if (::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        // Reached when the kernel lacks the call or its flag: the descriptors are marked one by
        // one, and the cap of 65536 bounds the loop where the limit is very high.
        const long limit = std::min(::sysconf(_SC_OPEN_MAX), 65536L);
        for (int fd = 3; fd < limit; ++fd) {
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    ::execve(program, argv, envp);
    const int error = errno;
    [[maybe_unused]] const ssize_t ignored = ::write(errorPipe, &error, sizeof error);
    ::_exit(127);
}

// The pointers lead into `texts`, which must outlive them unchanged; execve finds the end of the
// array by the closing null.
std::vector<char*> pointersOf(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// A normal exit with 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
int exitCodeOf(const siginfo_t& info)
{
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

} // namespace

struct ChildProcess::State {
    ProcessId pid = 0;
    int stopEvent = -1;
    std::thread watcher;
    std::atomic_bool stopping{false};

    ~State()
    {
        if (stopEvent >= 0) {
            ::close(stopEvent);
        }
    }
};

ChildProcess::ChildProcess(std::unique_ptr<State> state)
    : d_(std::move(state))
{}

ChildProcess::~ChildProcess()
{
    stopWatching();
}

std::unique_ptr<ChildProcess> ChildProcess::start(const std::string& program,
                                                  const std::vector<std::string>& arguments,
                                                  const std::vector<std::string>& environment)
{
    std::vector<std::string> argvTexts{program};
    argvTexts.insert(argvTexts.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envTexts = environment;
    const std::vector<char*> argv = pointersOf(argvTexts);
    const std::vector<char*> envp = pointersOf(envTexts);

    auto state = std::make_unique<State>();
    state->stopEvent = ::eventfd(0, EFD_CLOEXEC);
    // The child reports a failed exec through this pipe; a successful exec closes it unused.
    int errorPipe[2];
    if (state->stopEvent < 0 || ::pipe2(errorPipe, O_CLOEXEC) != 0) {
        throw ProcessStartError(program + ": " + std::strerror(errno));
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int error = errno;
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
        throw ProcessStartError(program + ": " + std::strerror(error));
    }
    if (pid == 0) {
        ::close(errorPipe[0]);
        execChild(program.c_str(), argv.data(), envp.data(), errorPipe[1]);
    }
    ::close(errorPipe[1]);
    // The parent's write end must be closed by now, or the read below would wait forever after a
    // successful exec. No bytes mean the exec worked; an int is the child's errno.
    int childError = 0;
    ssize_t count = 0;
    do {
        count = ::read(errorPipe[0], &childError, sizeof childError);
    } while (count < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    if (count > 0) {
        // Collects the failed child, which would otherwise stay behind as a zombie.
        int ignored = 0;
        ::waitpid(pid, &ignored, 0);
        throw ProcessStartError(program + ": " + std::strerror(childError));
    }

    state->pid = static_cast<ProcessId>(pid);
    return std::unique_ptr<ChildProcess>(new ChildProcess(std::move(state)));
}

ProcessId ChildProcess::id() const
{
    return d_->pid;
}

void ChildProcess::watchExit(std::function<void(int exitCode)> onExit)
{
    // Assigning to a std::thread that is still joinable ends the process, so an earlier watcher is
    // joined first.
    stopWatching();
    d_->stopping = false;
    d_->watcher = std::thread([state = d_.get(), onExit = std::move(onExit)] {
        const auto pid = static_cast<pid_t>(state->pid);
        const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        siginfo_t info{};
        for (;;) {
            if (pidFd >= 0) {
                pollfd fds[2] = {{pidFd, POLLIN, 0}, {state->stopEvent, POLLIN, 0}};
                if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                    break;
                }
            } else {
                // Kernels without process descriptors: look again every 20 ms.
                pollfd fds[1] = {{state->stopEvent, POLLIN, 0}};
                ::poll(fds, 1, 20);
            }
            // Checked before waitid, so that a stop wins when it arrives together with the exit.
            if (state->stopping) {
                break;
            }
            // With WNOHANG, waitid also succeeds while the child is running and leaves si_pid at
            // 0, hence the fresh `info` and the comparison with pid.
            info = {};
            if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) != 0) {
                break;
            }
            if (info.si_pid == pid) {
                onExit(exitCodeOf(info));
                break;
            }
        }
        if (pidFd >= 0) {
            ::close(pidFd);
        }
    });
}

void ChildProcess::stopWatching()
{
    if (!d_->watcher.joinable()) {
        return;
    }
    // Set before the eventfd is written, so that the woken thread finds the flag.
    d_->stopping = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(d_->stopEvent, &one, sizeof one);
    d_->watcher.join();
    // The thread polls the eventfd without reading it; left undrained, it would keep waking the
    // next watcher at once.
    std::uint64_t drained = 0;
    [[maybe_unused]] const ssize_t alsoIgnored = ::read(d_->stopEvent, &drained, sizeof drained);
}

} // namespace platform
