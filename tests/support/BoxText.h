#pragma once

#include "platform/TopLevelWindows.h"

#include <QString>

// The text of a message box, as the box itself copies it (Ctrl+C) to the clipboard: title,
// text and buttons between separator lines. Empty when nothing arrived there. Reading the
// clipboard needs a GUI application object.
QString boxText(platform::WindowHandle box);
