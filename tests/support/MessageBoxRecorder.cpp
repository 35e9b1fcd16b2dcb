#include "MessageBoxRecorder.h"

#include "shared/MessageBox.h"

MessageBoxRecorder::MessageBoxRecorder()
{
    TMessageBox::setPresenter(
        [this](TMessageBox::Icon, const QString&, const QString& text) { texts.append(text); });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    TMessageBox::setPresenter({});
}
