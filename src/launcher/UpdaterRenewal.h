#pragma once

#include "shared/DigestCheckedCopy.h"
#include "shared/LauncherPaths.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

// The digest that a repository file (its full name given) must have to be copied; nothing,
// with the reason in `why`, when no digest can be trusted.
using TTrustedDigest =
    std::function<std::optional<TFileDigest>(const QString& repositoryFile, QString& why)>;

// Renews the updater in boot/shared from the repository's updater folder: its executable and
// the libraries that folder holds beside it (a release whose updater needs newer libraries
// ships them there). Only bytes that hash to a trusted digest are taken, and only an updater
// that starts: the new files are laid out in a trial folder with the libraries already in
// boot/shared, the updater there must answer a trial start (end with 0 within the limit), and
// only then does each new file take its old one's place, in one rename. A file that is in use
// (a running program on Windows) is moved aside first, and what was moved aside is removed at
// a later start once nothing uses it. Whatever is refused or fails leaves the updater in
// boot/shared as it was and is written to the run log with its reason.
class TUpdaterRenewal final {
public:
    TUpdaterRenewal(const TLauncherPaths& paths, TTrustedDigest trustedDigest,
                    std::chrono::milliseconds trialLimit = std::chrono::seconds(10));

    // True when boot/shared holds the repository's updater, already or now.
    bool run();

private:
    struct Renewed {
        QString name;
        TFileDigest digest;
    };

    QStringList differingFiles(const QStringList& names) const;
    bool layOutTrial(const QStringList& differing, QString& why);
    bool trialStarts(QString& why) const;
    bool switchOver(QString& why) const;
    void removeTrial() const;
    void removeMovedAside() const;

    TLauncherPaths fPaths;
    TTrustedDigest fTrustedDigest;
    std::chrono::milliseconds fTrialLimit;
    QString fSource;
    QString fTrial;
    QList<Renewed> fRenewed;
};
