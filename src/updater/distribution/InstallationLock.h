#pragma once

#include "platform/FileLock.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>

// Keeps the programs that write one installation (the repository, the version folders, the
// store's housekeeping) from doing so at once: an exclusive lock on boot/voltari.lock, held
// while the object lives. The instance registry sees the programs of one user session only;
// this lock also orders the sessions of one user and the users of a root they share. The
// system drops it when its holder ends in any way.
class TInstallationLock final {
public:
    // Waits up to `limit` for the lock, calling `whileWaiting` between tries (a splash line, the
    // event loop) once it is held by another program.
    TInstallationLock(const QString& bootPath, std::chrono::milliseconds limit,
                      const std::function<void()>& whileWaiting);

    bool held() const { return fLock && fLock->locked(); }
    const QString& fileName() const { return fFileName; }

private:
    QString fFileName;
    std::unique_ptr<platform::FileLock> fLock;
};
