/*
 * Forwards splash calls to one view, which a registered factory makes on the first ShowSplash. The
 * factory and the view live in one shared state, and SetAppInfo, SetMarquee and HideSplash act
 * only on a view that already exists. A TSplashBinding registers the factory and, when destroyed,
 * removes both factory and view.
 */
#include "SplashWindow.h"

#include "shared/InstanceQueries.h"
#include "shared/RunLog.h"

#include <QCoreApplication>

namespace {

struct SplashState {
    TfSplashWindow::ViewFactory factory;
    std::unique_ptr<TSplashView> view;
};

// A local static is built on first use, so the state exists whenever the first caller arrives.
SplashState& state()
{
    static SplashState splash;
    return splash;
}

} // namespace

void TfSplashWindow::setViewFactory(ViewFactory factory)
{
    // The old view goes first, so the next ShowSplash builds one with the new factory instead of
    // reusing it.
    state().view.reset();
    state().factory = std::move(factory);
}

void TfSplashWindow::ShowSplash(const QString& action, bool aNewLine, int aPos, int aMax)
{
    // Logged before the checks, so the action reaches the run log even when no window is shown.
    TRunLog::splashLine(action, aNewLine);
    if (!splashEnabled() || !state().factory) {
        return;
    }
    if (!state().view) {
        state().view = state().factory();
    }
    state().view->showAction(action, aNewLine, aPos, aMax);
    // The window repaints while the caller goes on working.
    QCoreApplication::processEvents();
}

void TfSplashWindow::SetAppInfo(const QString& appUrl, const QString& aBrevantVersion)
{
    if (splashEnabled() && state().view) {
        state().view->setAppInfo(appUrl, aBrevantVersion);
    }
}

void TfSplashWindow::SetMarquee()
{
    if (splashEnabled() && state().view) {
        state().view->setMarquee();
    }
}

void TfSplashWindow::HideSplash(bool destroyIt)
{
    if (!splashEnabled() || !state().view) {
        return;
    }
    if (destroyIt) {
        state().view.reset();
    } else {
        state().view->hideView();
    }
}

TSplashBinding::TSplashBinding(TfSplashWindow::ViewFactory factory)
{
    TfSplashWindow::setViewFactory(std::move(factory));
}

TSplashBinding::~TSplashBinding()
{
    TfSplashWindow::setViewFactory({});
}
