#include "ProgramBoxes.h"
#include "TestDesktop.h"
#include "Waiting.h"

#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

using namespace std::chrono_literals;

// Keys for a window of another program: brought to the foreground first, as a user would.
namespace {

WORD virtualKey(const QString& name)
{
    static const struct {
        const char* name;
        WORD key;
    } named[] = {{"Return", VK_RETURN}, {"Escape", VK_ESCAPE}, {"Tab", VK_TAB},
                 {"space", VK_SPACE},   {"ctrl", VK_CONTROL},  {"alt", VK_MENU},
                 {"shift", VK_SHIFT}};
    for (const auto& [keyName, key] : named) {
        if (name.compare(QLatin1StringView(keyName), Qt::CaseInsensitive) == 0) {
            return key;
        }
    }
    // Letters and digits are their own virtual keys, in capitals.
    if (name.size() == 1 && name[0].isLetterOrNumber() && name[0].unicode() < 0x80) {
        return static_cast<WORD>(name[0].toUpper().unicode());
    }
    ADD_FAILURE() << "no virtual key for " << name.toStdString();
    return 0;
}

INPUT keyInput(WORD key, bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    return input;
}

void send(std::vector<INPUT> inputs)
{
    if (!inputs.empty()) {
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    }
}

} // namespace

void press(platform::WindowHandle window, const QString& key)
{
    const HWND target = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
    const DWORD thread = GetWindowThreadProcessId(target, nullptr);
    // The window comes to the foreground, active in its thread with a control (or itself)
    // focused, as after a click.
    const bool inFront = waitUntil(
        [&] {
            if (GetForegroundWindow() != target) {
                SetForegroundWindow(target);
            }
            GUITHREADINFO gui{};
            gui.cbSize = sizeof gui;
            return GetForegroundWindow() == target && GetGUIThreadInfo(thread, &gui) &&
                   gui.hwndActive == target && gui.hwndFocus != nullptr;
        },
        5s);
    EXPECT_TRUE(inFront) << "the window " << window << " did not come to the foreground\n"
                         << testdesktop::describe();
    std::vector<WORD> keys;
    for (const QString& name : key.split(u'+')) {
        keys.push_back(virtualKey(name));
    }
    if (keys.size() == 1) {
        // A plain key is posted to the window itself: keyboard input goes to whichever window of
        // the program is active when it is read, and the window manager may still be moving the
        // activation between the program's windows (the splash, a dialog) at that moment.
        const auto scan = static_cast<LPARAM>(MapVirtualKeyW(keys.front(), MAPVK_VK_TO_VSC));
        PostMessageW(target, WM_KEYDOWN, keys.front(), 1 | (scan << 16));
        PostMessageW(target, WM_KEYUP, keys.front(), 1 | (scan << 16) | (LPARAM{3} << 30));
        return;
    }
    // A chord goes in as the keyboard's, so that the program sees its modifiers held.
    std::vector<INPUT> inputs;
    for (const WORD each : keys) {
        inputs.push_back(keyInput(each, true));
    }
    for (auto each = keys.rbegin(); each != keys.rend(); ++each) {
        inputs.push_back(keyInput(*each, false));
    }
    send(inputs);
}

void releaseKeys(const QStringList& keys)
{
    std::vector<INPUT> inputs;
    for (const QString& name : keys) {
        if (const WORD key = virtualKey(name); key != 0 && (GetAsyncKeyState(key) & 0x8000)) {
            inputs.push_back(keyInput(key, false));
        }
    }
    send(inputs);
}
