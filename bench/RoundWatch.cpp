// The users' side of the many-users round: one X desktop per user session, as a terminal server
// gives each user one. On each desktop it confirms the selection dialog (Return, as the user
// would) as soon as it is on screen, and waits for the client's window. It prints, in
// milliseconds from START (nanoseconds of the system clock, taken when the first program was
// started), when the last dialog and the last client window were first on screen.
// Usage: round-watch START DISPLAY ...
#include "Desktop.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using bench::Clock;
using bench::Desktop;

constexpr auto pollPause = std::chrono::milliseconds(1);
constexpr auto roundLimit = std::chrono::minutes(5);
// A key that reached a dialog before it took keys is pressed again after this.
constexpr auto pressAgain = std::chrono::milliseconds(500);

const std::string selectionTitle = "Configuración de base de datos";
const std::string clientTitle = "Imbriq ERP - ";

struct Session {
    std::string display;
    std::unique_ptr<Desktop> desktop;
    std::optional<Clock::time_point> dialogAt;
    Clock::time_point pressedAt;
    std::optional<Clock::time_point> clientAt;
};

// One session's step: the dialog confirmed, the client's window seen.
void watch(Session& session)
{
    if (const auto client = session.desktop->find(clientTitle)) {
        session.clientAt = client->at;
        return;
    }
    const auto dialog = session.desktop->find(selectionTitle);
    if (!dialog) {
        return;
    }
    if (!session.dialogAt) {
        session.dialogAt = dialog->at;
    } else if (dialog->at - session.pressedAt < pressAgain) {
        return;
    }
    session.desktop->focus(dialog->window);
    session.desktop->press(bench::returnKey);
    session.pressedAt = Clock::now();
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: round-watch START DISPLAY ...\n");
        return 2;
    }
    // The start as the steady clock tells it, from how long ago it was on the system clock.
    const auto sinceStart = std::chrono::system_clock::now().time_since_epoch() -
                            std::chrono::nanoseconds(std::strtoll(argv[1], nullptr, 10));
    const Clock::time_point start =
        Clock::now() - std::chrono::duration_cast<Clock::duration>(sinceStart);
    try {
        std::vector<Session> sessions;
        for (int i = 2; i < argc; ++i) {
            sessions.push_back(Session{argv[i], std::make_unique<Desktop>(argv[i]), {}, {}, {}});
        }
        const Clock::time_point limit = start + roundLimit;
        std::size_t done = 0;
        while (done < sessions.size()) {
            if (Clock::now() > limit) {
                throw std::runtime_error("only " + std::to_string(done) + " of " +
                                         std::to_string(sessions.size()) +
                                         " client windows after 5 minutes");
            }
            done = 0;
            for (Session& session : sessions) {
                if (!session.clientAt) {
                    watch(session);
                }
                done += session.clientAt ? 1 : 0;
            }
            std::this_thread::sleep_for(pollPause);
        }
        Clock::time_point lastDialog = start;
        Clock::time_point lastClient = start;
        for (const Session& session : sessions) {
            lastDialog = std::max(lastDialog, session.dialogAt.value_or(start));
            lastClient = std::max(lastClient, *session.clientAt);
        }
        const auto ms = [start](Clock::time_point at) {
            return std::chrono::duration_cast<std::chrono::milliseconds>(at - start).count();
        };
        std::printf("%lld %lld\n", static_cast<long long>(ms(lastClient)),
                    static_cast<long long>(ms(lastDialog)));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "round-watch: %s\n", error.what());
        return 1;
    }
    return 0;
}
