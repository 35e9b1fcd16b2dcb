#pragma once

#include <QString>
#include <functional>
#include <memory>

// The splash window as core code sees it. The user interface registers how a window is made;
// tests register a recorder.
class TSplashView {
public:
    virtual ~TSplashView() = default;
    // Records `action` in the status log (as a new line, or replacing the last one) and sets
    // the progress bar; a maximum of 0 hides the bar.
    virtual void showAction(const QString& action, bool aNewLine, int aPos, int aMax) = 0;
    virtual void setAppInfo(const QString& appUrl, const QString& aBrevantVersion) = 0;
    // The progress bar runs back and forth without a position from now on.
    virtual void setMarquee() = 0;
    virtual void hideView() = 0;
};

// The splash operations. They do nothing while the splash is not enabled (see
// splashEnabled()), so code that runs without a splash, such as a worker or a dialog, may call
// them freely.
class TfSplashWindow final {
public:
    using ViewFactory = std::function<std::unique_ptr<TSplashView>()>;

    TfSplashWindow() = delete;

    static void setViewFactory(ViewFactory factory);

    // Shows the window, creating it when needed, and records the action.
    static void ShowSplash(const QString& action, bool aNewLine, int aPos, int aMax);
    // Ignored while there is no window.
    static void SetAppInfo(const QString& appUrl, const QString& aBrevantVersion);
    // Hides the window, or destroys it so that the next ShowSplash makes a fresh one.
    static void HideSplash(bool destroyIt);
    // Switches the progress bar to its running mode (before the ERP client starts).
    static void SetMarquee();
};

// Binds a view factory for as long as it lives; the window it made goes with it. A program
// keeps its binding inside the scope of its application object, so the window never outlives
// the application, whatever way the program ends.
class TSplashBinding final {
public:
    explicit TSplashBinding(TfSplashWindow::ViewFactory factory);
    ~TSplashBinding();
    TSplashBinding(const TSplashBinding&) = delete;
    TSplashBinding& operator=(const TSplashBinding&) = delete;
};
