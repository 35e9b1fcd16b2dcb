#pragma once

#include "RunningProgram.h"

#include <string>

// Waits for the first visible window of a started program (a message box), answers it with
// Return and gives its title; empty when none appeared within 20 seconds.
std::string answerBox(const RunningProgram& program);
