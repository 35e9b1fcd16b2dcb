#pragma once

#include <QString>
#include <functional>

// Runs a program's body between the start and the end of its part of the run log; an error that
// reaches this top level is shown in an error box with its message, and the program's exit code
// is then 1.
int runGuarded(const QString& caption, const std::function<int()>& body);
