#pragma once

#include "records/SplashWindow.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QProgressBar;

// The updater's splash: a borderless, centred window with its picture, the updater's and the
// ERP's versions, the service address, the status log and a thin progress bar. The lime parts
// of the picture are see-through.
class TSplashForm final : public QWidget, public TSplashView {
    Q_OBJECT

public:
    explicit TSplashForm(QWidget* parent = nullptr);

    void showAction(const QString& action, bool aNewLine, int aPos, int aMax) override;
    void setAppInfo(const QString& appUrl, const QString& aBrevantVersion) override;
    void setMarquee() override;
    void hideView() override;

    // Makes the real window the splash of the core's operations while the binding lives.
    [[nodiscard]] static TSplashBinding registerAsSplash();

private:
    // The status log, one entry per line; lbStatus shows it whole.
    QStringList memoStatus;
    QLabel* lbSolvaneVersion;
    QLabel* lblBrevantInterno;
    QLabel* lblBrevantVersion;
    QLabel* lbAppUrl;
    QLabel* lbStatus;
    QProgressBar* pBar;
};
