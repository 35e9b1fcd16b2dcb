// The hand-over to the ERP client as the user sees it: the splash shows "Aguarde...", the runner
// starts the client and waits for its window, then the splash goes. An observer on its own X
// connection watches the desktop every half millisecond and times how long the splash stays
// after the client's window has become visible.
// Usage: handover-bench CLIENT [RUNS]     (under an X display with a window manager)
#include "core/ui/SplashForm.h"
#include "shared/ExecApp.h"
#include "shared/InstanceQueries.h"

#include <QApplication>
#include <QTextStream>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;
// xcb hands out each reply as a malloc'ed block that the caller must free. This owner frees it on
// every return path, and a failed request is just an empty pointer.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The watching has a thread of its own because the main thread is busy running the client and the
// splash. fShown and fGone are plain fields written by that thread alone, so they may be read only
// after a join, as splashAfterClient() does.
class Observer {
public:
    explicit Observer(xcb_window_t splash)
        : fSplash(splash)
    {
        // Started in the body rather than in the initialiser list, because watch() uses the other
        // fields at once and they must be initialised first.
        fThread = std::thread([this] { watch(); });
    }
    // Destroying a joinable std::thread would terminate the program. The join can last until
    // watch() gives up, 30 seconds after its start.
    ~Observer()
    {
        if (fThread.joinable()) {
            fThread.join();
        }
    }
    Observer(const Observer&) = delete;
    Observer& operator=(const Observer&) = delete;

    // Milliseconds from the client's window on screen to the splash gone; nothing when either
    // was not seen within 30 seconds.
    std::optional<double> splashAfterClient()
    {
        if (fThread.joinable()) {
            fThread.join();
        }
        if (!fShown || !fGone) {
            return std::nullopt;
        }
        return std::chrono::duration<double, std::milli>(*fGone - *fShown).count();
    }
    // Stays 0 when the client's window was not seen or names no owner. The value is final only
    // after splashAfterClient() has joined the thread.
    std::uint32_t clientPid() const { return fClientPid; }

private:
    void watch()
    {
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_atom_t clients = atom(c, "_NET_CLIENT_LIST");
        const xcb_atom_t name = atom(c, "_NET_WM_NAME");
        const xcb_atom_t pid = atom(c, "_NET_WM_PID");
        // One limit for both halves of the watch: a client that takes 20 seconds to appear leaves
        // 10 for the splash to go.
        const Clock::time_point end = Clock::now() + std::chrono::seconds(30);
        std::map<xcb_window_t, std::string> titles;
        while (!fGone && Clock::now() < end) {
            if (!fShown) {
                for (const xcb_window_t window : property<xcb_window_t>(c, root, clients)) {
                    auto known = titles.find(window);
                    if (known == titles.end()) {
                        const std::vector<char> title = property<char>(c, window, name);
                        known =
                            titles.emplace(window, std::string(title.begin(), title.end())).first;
                    }
                    // rfind from position 0 is a prefix test: "Imbriq ERP - Sales" matches, "About
                    // Imbriq ERP" does not. The title is compared first, so that only a matching
                    // window costs the extra round trip of viewable().
                    if (known->second.rfind("Imbriq ERP", 0) == 0 && viewable(c, window)) {
                        // The clock is read before the owner is asked for, which keeps that round
                        // trip out of the start of the interval.
                        fShown = Clock::now();
                        const std::vector<std::uint32_t> owner =
                            property<std::uint32_t>(c, window, pid);
                        fClientPid = owner.empty() ? 0 : owner.front();
                    }
                }
            } else if (!viewable(c, fSplash)) {
                // The splash is looked at only in polls after the one that saw the client, so the
                // figure is never negative. A splash that went at the same moment still shows as
                // roughly one poll.
                fGone = Clock::now();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        xcb_disconnect(c);
    }

    // The 0 is only_if_exists: the server creates a name it does not know yet, so XCB_ATOM_NONE
    // comes back only when the request fails.
    static xcb_atom_t atom(xcb_connection_t* c, const char* name)
    {
        const Reply<xcb_intern_atom_reply_t> answer(
            xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        return answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // Reads up to 65536 four-byte units from the start of the property, of whatever type. The
    // length arrives in bytes: 12 bytes make three window ids, or twelve characters of a title. An
    // absent property has length 0 and gives an empty vector, like a failed request.
    template <typename T>
    static std::vector<T> property(xcb_connection_t* c, xcb_window_t window, xcb_atom_t name)
    {
        const Reply<xcb_get_property_reply_t> answer(
            xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536),
                nullptr),
            &std::free);
        if (!answer) {
            return {};
        }
        const auto* values = static_cast<const T*>(xcb_get_property_value(answer.get()));
        const auto bytes = static_cast<std::size_t>(xcb_get_property_value_length(answer.get()));
        return std::vector<T>(values, values + bytes / sizeof(T));
    }

    // A destroyed window answers with an error: it is not viewable either.
    static bool viewable(xcb_connection_t* c, xcb_window_t window)
    {
        const Reply<xcb_get_window_attributes_reply_t> answer(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr),
            &std::free);
        return answer && answer->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    const xcb_window_t fSplash;
    std::optional<Clock::time_point> fShown;
    std::optional<Clock::time_point> fGone;
    std::atomic<std::uint32_t> fClientPid{0};
    std::thread fThread;
};

// Must run on the GUI thread, after the splash is shown: hidden splash forms are passed over and
// the first visible one is taken.
xcb_window_t splashWindow()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qobject_cast<TSplashForm*>(window) != nullptr && window->isVisible()) {
            return static_cast<xcb_window_t>(window->winId());
        }
    }
    return XCB_WINDOW_NONE;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc < 2) {
        out << "usage: handover-bench CLIENT [RUNS]" << Qt::endl;
        return 2;
    }
    const QString client = QString::fromLocal8Bit(argv[1]);
    // atoi gives 0 for text that is no number, which is raised to one run. The default is odd, so
    // the median is a run that was really measured.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 11;
    setSplashEnabled(true);

    std::vector<double> figures;
    for (int run = 0; run < runs; ++run) {
        const TSplashBinding binding = TSplashForm::registerAsSplash();
        TfSplashWindow::ShowSplash(QStringLiteral("Aguarde..."), true, 100, 100);
        TfSplashWindow::SetMarquee();
        // Let the window manager map the splash before the clock starts.
        const Clock::time_point settle = Clock::now() + std::chrono::milliseconds(300);
        // The loop keeps delivering events, since a plain sleep would leave the splash unmapped
        // and unpainted on this same thread.
        while (Clock::now() < settle) {
            QCoreApplication::processEvents();
        }
        // Created once the splash is up and before the client is started, so that both events fall
        // within the watch.
        Observer observer(splashWindow());
        {
            // The inner scope destroys the runner before the splash is hidden, so the cost of its
            // destructor is part of the measured time.
            TExecApp runner;
            runner.ExecAndWaitUntilShow(client, QStringLiteral("/BENCH"), 1);
        }
        TfSplashWindow::HideSplash(true);
        // Handles what hiding the splash has queued before splashAfterClient() blocks this thread
        // in a join.
        QCoreApplication::processEvents();
        const std::optional<double> figure = observer.splashAfterClient();
        // Done before the figure is judged, so a client that was seen is ended even in a failed
        // run. The test for 0 matters: kill() with process 0 would signal the bench's own group.
        if (observer.clientPid() != 0) {
            ::kill(static_cast<pid_t>(observer.clientPid()), SIGTERM);
        }
        if (!figure) {
            out << "run " << run + 1 << ": the client's window or the splash's end was not seen"
                << Qt::endl;
            return 1;
        }
        figures.push_back(*figure);
        out << "run " << run + 1 << ": splash gone " << QString::number(*figure, 'f', 1)
            << " ms after the client's window" << Qt::endl;
    }
    // Sorted, the figures give minimum, median and maximum by position: of 11 runs the median is
    // index 5. An even count takes the upper of the two middle values.
    std::sort(figures.begin(), figures.end());
    out << "client window shown -> splash gone, " << runs << " runs: median "
        << QString::number(figures[figures.size() / 2], 'f', 1) << " ms, min "
        << QString::number(figures.front(), 'f', 1) << " ms, max "
        << QString::number(figures.back(), 'f', 1) << " ms" << Qt::endl;
    return 0;
}
