#include "ProgramBoxes.h"
#include "Waiting.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

using namespace std::chrono_literals;

namespace {

// The virtual key of one part of an xdotool key name ("ctrl", "Return", "c"); 0 when unknown.
WORD virtualKey(const QString& part)
{
    static const std::pair<const char*, WORD> named[] = {
        {"ctrl", VK_CONTROL},  {"shift", VK_SHIFT}, {"alt", VK_MENU},    {"Return", VK_RETURN},
        {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},     {"space", VK_SPACE}, {"F4", VK_F4},
    };
    for (const auto& [name, key] : named) {
        if (part == QLatin1String(name)) {
            return key;
        }
    }
    if (part.size() == 1 && part[0].isLetterOrNumber()) {
        return static_cast<WORD>(part[0].toUpper().unicode());
    }
    return 0;
}

INPUT keyInput(WORD key, bool up)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

// Makes the window the one that gets the keyboard, as a click on it would.
bool focus(HWND window)
{
    return waitUntil(
        [&] {
            if (GetForegroundWindow() == window) {
                return true;
            }
            // Windows lets only the thread with the user's input set the foreground; sharing its
            // input state for a moment makes this one count as it.
            const DWORD own = GetCurrentThreadId();
            const DWORD foreground = GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
            const bool attached =
                foreground != 0 && foreground != own && AttachThreadInput(own, foreground, TRUE);
            SetForegroundWindow(window);
            if (attached) {
                AttachThreadInput(own, foreground, FALSE);
            }
            return GetForegroundWindow() == window;
        },
        5s);
}

} // namespace

// Windows has no xdotool: the key goes in as the keyboard's own input, to the window brought to
// the foreground first, modifiers held down around it.
void press(platform::WindowHandle window, const QString& key)
{
    const HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
    ASSERT_TRUE(focus(handle)) << "the window did not get the foreground: " << key.toStdString();
    std::vector<WORD> keys;
    for (const QString& part : key.split(u'+')) {
        const WORD virtualKeyOfPart = virtualKey(part);
        ASSERT_NE(virtualKeyOfPart, 0) << "no virtual key for " << part.toStdString();
        keys.push_back(virtualKeyOfPart);
    }
    std::vector<INPUT> inputs;
    for (const WORD down : keys) {
        inputs.push_back(keyInput(down, false));
    }
    for (auto up = keys.rbegin(); up != keys.rend(); ++up) {
        inputs.push_back(keyInput(*up, true));
    }
    EXPECT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)),
              inputs.size());
}
