#pragma once

#include <QString>
#include <exception>
#include <functional>

// The message of a raised error as the user is shown it.
QString errorMessage(const std::exception_ptr& error);

// Runs what a window does for one event. An error it raises is shown in an error box with its
// message and goes no further: no exception may unwind through the event loop, and the window
// stays open for the user to go on. True when the handler ran to its end.
bool runHandler(const std::function<void()>& handler);

// A slot for connect() that runs the member function through runHandler.
template <typename Receiver> auto guarded(Receiver* receiver, void (Receiver::*handler)())
{
    return [receiver, handler] {
        runHandler([receiver, handler] { (receiver->*handler)(); });
    };
}
