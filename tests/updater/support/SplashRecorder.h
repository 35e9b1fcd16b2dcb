#pragma once

#include "records/SplashWindow.h"
#include "shared/InstanceQueries.h"

#include <QStringList>
#include <optional>

// Binds the splash to a recorder for the life of the object: every shown action as
// "text|newLine|pos|max".
class SplashRecorder final {
public:
    SplashRecorder()
    {
        setSplashEnabled(true);
        TfSplashWindow::setViewFactory([this] { return std::make_unique<View>(*this); });
    }
    ~SplashRecorder()
    {
        TfSplashWindow::setViewFactory({});
        setSplashEnabled(false);
    }

    QStringList lines;
    // How many lines the splash had shown when it was first taken down.
    std::optional<qsizetype> linesWhenGone;

    QStringList textsStartingWith(const QString& prefix) const
    {
        QStringList found;
        for (const QString& line : lines) {
            if (line.startsWith(prefix)) {
                found.append(line.section(u'|', 0, 0));
            }
        }
        return found;
    }

private:
    struct View final : TSplashView {
        explicit View(SplashRecorder& owner)
            : fOwner(owner)
        {}
        ~View() override
        {
            if (!fOwner.linesWhenGone) {
                fOwner.linesWhenGone = fOwner.lines.size();
            }
        }
        View(const View&) = delete;
        View& operator=(const View&) = delete;
        void showAction(const QString& action, bool aNewLine, int aPos, int aMax) override
        {
            fOwner.lines.append(
                QStringLiteral("%1|%2|%3|%4")
                    .arg(action, aNewLine ? QStringLiteral("new") : QStringLiteral("same"))
                    .arg(aPos)
                    .arg(aMax));
        }
        void setAppInfo(const QString&, const QString&) override {}
        void setMarquee() override {}
        void hideView() override {}
        SplashRecorder& fOwner;
    };
};
