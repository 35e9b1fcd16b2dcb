#include "ModalDialogs.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <gtest/gtest.h>

void whenModalShown(const std::function<void(QWidget* dialog)>& act,
                    const std::function<bool(QWidget* dialog)>& ready)
{
    // The application owns the timer until it has done its work; it then deletes itself.
    auto* timer = new QTimer(QApplication::instance());
    const QWidget* before = QApplication::activeModalWidget();
    const QDeadlineTimer deadline(30000);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, before, deadline, act, ready] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal != before && modal->isVisible() && (!ready || ready(modal))) {
            timer->stop();
            timer->deleteLater();
            act(modal);
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal dialog came up";
        }
    });
    timer->start();
}
