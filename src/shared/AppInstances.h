#pragma once

#include "platform/Processes.h"

#include <QList>
#include <QString>
#include <optional>

// The processes of one user that registered under the same id, oldest first, shared between
// processes through a list file guarded by a lock file. A process that ends in any way, killed
// included, stops counting: an entry counts only while a process with the same id and start
// mark runs.
class TAppInstances final {
public:
    // Opens the registry named `appInstanceId` in the user's runtime folder, or in `folder`.
    // Opening does not register this process.
    explicit TAppInstances(const QString& appInstanceId, const QString& folder = QString());
    ~TAppInstances();
    TAppInstances(const TAppInstances&) = delete;
    TAppInstances& operator=(const TAppInstances&) = delete;

    // Adds this process. The first process ever to give a non-zero limit records it; a limit
    // of 0 adds without any check. When the list already held at least the recorded limit, the
    // first listed process's window comes to the front and this process ends with exit code 0.
    void CheckMultipleInstances(int maxInstances);

    // As CheckMultipleInstances, but answers false instead of ending the process.
    bool CheckInstance(int maxInstances);

    // As CheckInstance, but brings no window to the front: an unattended run leaves the user's
    // programs as they are.
    bool CheckInstanceQuietly(int maxInstances);

    int InstanceCount() const;
    QList<platform::ProcessId> ProcessIDs() const;

    // The limit recorded by the first process that gave one; 0 while none did.
    int RecordedLimit() const;

private:
    struct Entry {
        platform::ProcessId pid = 0;
        quint64 startMark = 0;
    };
    struct Contents {
        int limit = 0;
        QList<Entry> entries;
    };

    // Adds this process unless the list is full; answers the first listed process when it is.
    std::optional<platform::ProcessId> add(int maxInstances);
    Contents load() const;
    void save(const Contents& contents) const;
    void leave();

    QString fListPath;
    QString fLockPath;
    bool fRegistered = false;
};
