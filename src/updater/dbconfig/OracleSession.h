#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <future>
#include <memory>
#include <optional>

class TSessionThread;

// One Oracle session: a Qt SQL connection of its own under a name no other session has, made at
// the first logon and removed when the session goes. Sessions share nothing, so one session's
// logon or logoff leaves the others as they are. The connection lives on a thread of the
// session's own, where every statement of it runs (a Qt SQL connection serves only the thread
// that made it): a logon can then go on while the user-interface thread builds its windows.
// The session's functions are called from one thread at a time; each waits for the work it
// hands over, except startLogOn.
class TOracleSession final {
public:
    TOracleSession();
    ~TOracleSession();
    Q_DISABLE_COPY_MOVE(TOracleSession)

    // Logs on to the net service name with the account of the settings, leaving any earlier
    // logon first. On failure gives the database's own text and stays disconnected; the text
    // never holds the password. A logon to the same name that startLogOn began is waited for
    // and its outcome given instead.
    std::optional<QString> logOn(const QString& netServiceName);
    // Begins that logon and returns at once.
    void startLogOn(const QString& netServiceName);
    void logOff();
    bool connected() const;

    // Runs `work` with the connection on the session's thread and gives what it gives; an
    // exception it raises reaches the caller.
    template <typename Work> auto withDatabase(Work&& work) const
    {
        using Result = decltype(work(std::declval<const QSqlDatabase&>()));
        if constexpr (std::is_void_v<Result>) {
            runOnThread([&] { work(fDatabase); });
        } else {
            std::optional<Result> result;
            runOnThread([&] { result.emplace(work(fDatabase)); });
            return std::move(*result);
        }
    }

private:
    // Runs `work` on the session's thread (TSessionThread) and waits for it; its exception is
    // raised here.
    void runOnThread(const std::function<void()>& work) const;
    std::optional<QString> logOnHere(const QString& netServiceName);

    QString fName;
    // Touched on the session's thread only.
    QSqlDatabase fDatabase;
    bool fAdded = false;
    std::unique_ptr<TSessionThread> fThread;
    // The logon startLogOn began, until a logOn takes its outcome or other work passes it.
    QString fStartedName;
    std::future<std::optional<QString>> fStarted;
};
