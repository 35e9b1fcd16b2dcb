#pragma once

#include "RunningProgram.h"
#include "platform/TopLevelWindows.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <string>

// Windows of programs a test started, seen and driven from outside as a user would.

// Waits for the first visible window of a started program (a message box), answers it with
// Return and gives its title; empty when none appeared within 20 seconds.
std::string answerBox(const RunningProgram& program);

// A visible top-level window of the process whose title begins with `titleStart`, waiting up to
// `timeout`; 0 when none appeared.
platform::WindowHandle waitForWindow(platform::ProcessId pid, const QString& titleStart,
                                     std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Gives the window the keyboard focus and types the key: a key name ("Return", "Escape", "Tab",
// a letter), with modifiers before it ("ctrl+c").
void press(platform::WindowHandle window, const QString& key);

// Lets go of keys that may still be held down (a test that stopped between a key's press and
// its release), so that the next test's windows do not see them.
void releaseKeys(const QStringList& keys);

// Checks from outside that `window` is in front of every other window of its process on the
// desktop (the window manager's stacking) and holds the keyboard focus, waiting a moment for the
// window manager to settle.
void expectInFront(platform::ProcessId pid, platform::WindowHandle window);
