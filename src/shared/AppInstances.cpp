#include "AppInstances.h"

#include "platform/DurableFiles.h"
#include "platform/FileLock.h"
#include "platform/TopLevelWindows.h"
#include "platform/UserFolders.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <optional>

namespace {

constexpr int lockWaitMs = 10000;

// Holds the registry's lock; when it cannot be had in time the work goes on without it, since
// a registry that stops all programs is worse than a rare lost entry.
class RegistryLock {
public:
    explicit RegistryLock(const QString& path)
        : fLock(path.toStdString(), lockWaitMs)
    {}

private:
    platform::FileLock fLock;
};

} // namespace

TAppInstances::TAppInstances(const QString& appInstanceId, const QString& folder)
{
    const QString base =
        folder.isEmpty() ? QString::fromStdString(platform::runtimePath()) : folder;
    QDir().mkpath(base);
    const QString stem = QDir(base).filePath(QStringLiteral("instances-") + appInstanceId);
    fListPath = stem + QStringLiteral(".list");
    // Not ".lock": earlier builds kept a lock file of another kind under that name.
    fLockPath = stem + QStringLiteral(".guard");
}

TAppInstances::~TAppInstances()
{
    leave();
}

TAppInstances::Contents TAppInstances::load() const
{
    Contents contents;
    QFile file(fListPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return contents;
    }
    // First line: the recorded limit; then one "pid startMark" line per registered process.
    const QList<QByteArray> lines = file.readAll().split('\n');
    contents.limit = lines.value(0).trimmed().toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() != 2) {
            continue;
        }
        const Entry entry{fields[0].toUInt(), fields[1].toULongLong()};
        if (entry.startMark != 0 && platform::processStartMark(entry.pid) == entry.startMark) {
            contents.entries.append(entry);
        }
    }
    return contents;
}

void TAppInstances::save(const Contents& contents) const
{
    QByteArray text = QByteArray::number(contents.limit) + '\n';
    for (const Entry& entry : contents.entries) {
        text += QByteArray::number(entry.pid) + ' ' + QByteArray::number(entry.startMark) + '\n';
    }
    // The list describes running processes only, so it is replaced whole (a reader never sees
    // half of it) but never waited for on the disk: after a power cut its entries are stale
    // anyway, and their start marks tell.
    const QString temporary =
        fListPath + QStringLiteral(".new-") + QString::number(platform::currentProcessId());
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) {
        file.remove();
        return;
    }
    file.close();
    if (!platform::renameReplacing(temporary.toStdString(), fListPath.toStdString())) {
        QFile::remove(temporary);
    }
}

bool TAppInstances::CheckInstance(int maxInstances)
{
    if (const std::optional<platform::ProcessId> first = add(maxInstances)) {
        platform::bringProcessWindowToFront(*first);
        return false;
    }
    return true;
}

bool TAppInstances::CheckInstanceQuietly(int maxInstances)
{
    return !add(maxInstances).has_value();
}

std::optional<platform::ProcessId> TAppInstances::add(int maxInstances)
{
    const RegistryLock lock(fLockPath);
    Contents contents = load();
    if (contents.limit == 0 && maxInstances > 0) {
        contents.limit = maxInstances;
    }
    std::optional<platform::ProcessId> first;
    if (maxInstances > 0 && contents.entries.size() >= contents.limit) {
        first = contents.entries.first().pid;
    } else {
        const platform::ProcessId self = platform::currentProcessId();
        contents.entries.append({self, platform::processStartMark(self)});
        fRegistered = true;
    }
    save(contents);
    return first;
}

void TAppInstances::CheckMultipleInstances(int maxInstances)
{
    if (!CheckInstance(maxInstances)) {
        std::exit(0);
    }
}

int TAppInstances::InstanceCount() const
{
    return static_cast<int>(load().entries.size());
}

QList<platform::ProcessId> TAppInstances::ProcessIDs() const
{
    QList<platform::ProcessId> ids;
    for (const Entry& entry : load().entries) {
        ids.append(entry.pid);
    }
    return ids;
}

int TAppInstances::RecordedLimit() const
{
    return load().limit;
}

void TAppInstances::leave()
{
    if (!fRegistered) {
        return;
    }
    const RegistryLock lock(fLockPath);
    Contents contents = load();
    const platform::ProcessId self = platform::currentProcessId();
    contents.entries.removeIf([self](const Entry& entry) { return entry.pid == self; });
    save(contents);
    fRegistered = false;
}
