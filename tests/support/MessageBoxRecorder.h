#pragma once

#include <QStringList>

// Records the text of every message box core code shows, for the life of the object.
class MessageBoxRecorder final {
public:
    MessageBoxRecorder();
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    // The texts shown, in order.
    QStringList texts;
};
