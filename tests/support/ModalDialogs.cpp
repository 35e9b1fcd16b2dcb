#include "ModalDialogs.h"

#include "shared/MessageBox.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

void whenModalShown(const std::function<void(QWidget* dialog)>& act,
                    const std::function<bool(QWidget* dialog)>& ready)
{
    auto timer = std::make_shared<QTimer>();
    const QWidget* before = QApplication::activeModalWidget();
    const QDeadlineTimer deadline(30000);
    timer->setInterval(10);
    QObject::connect(timer.get(), &QTimer::timeout, [timer, before, deadline, act, ready] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != before && modal->isVisible() && (!ready || ready(modal))) {
            timer->stop();
            act(modal);
        } else if (deadline.hasExpired()) {
            timer->stop();
            ADD_FAILURE() << "no modal dialog came up";
        }
    });
    timer->start();
}

MessageBoxRecorder::MessageBoxRecorder()
{
    TMessageBox::setPresenter(
        [this](TMessageBox::Icon, const QString&, const QString& text) { texts.append(text); });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    TMessageBox::setPresenter({});
}
