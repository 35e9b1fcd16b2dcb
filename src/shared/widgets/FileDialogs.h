#pragma once

#include <QString>
#include <functional>

class QWidget;

// The file dialogs the windows ask for. By default the real dialogs; tests bind an answerer that
// answers the next request (an empty name stands for a cancelled dialog).
class TFileDialogs final {
public:
    struct Request {
        enum class Kind { Open, Save };
        Kind kind = Kind::Open;
        QString caption;
        // The proposed file name (save) or the folder to start in (open).
        QString proposed;
        QString filter;
        QString defaultSuffix;
    };
    using Answerer = std::function<QString(const Request& request)>;

    TFileDialogs() = delete;

    // An empty answerer brings back the real dialogs.
    static void setAnswerer(Answerer answerer);

    // The chosen file, or an empty name when the user cancelled.
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& folder,
                                   const QString& filter);
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                                   const QString& filter, const QString& defaultSuffix);
};
