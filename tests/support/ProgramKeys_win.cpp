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
                 {"shift", VK_SHIFT},   {"F4", VK_F4}};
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

// The thread whose input state this one shares while modifiers are held for it; 0 when none.
DWORD heldFor = 0;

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
    // A combination goes through the system's input, where the modifiers' state is the one the
    // window's thread reads: a window read the held state of another process's thread unreliably
    // under Wine (a copy asked for with ctrl+c never came).
    if (keys.size() > 1) {
        std::vector<INPUT> inputs;
        for (const WORD code : keys) {
            INPUT down{};
            down.type = INPUT_KEYBOARD;
            down.ki.wVk = code;
            inputs.push_back(down);
        }
        for (auto code = keys.rbegin(); code != keys.rend(); ++code) {
            INPUT up{};
            up.type = INPUT_KEYBOARD;
            up.ki.wVk = *code;
            up.ki.dwFlags = KEYEVENTF_KEYUP;
            inputs.push_back(up);
        }
        SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        return;
    }
    // Keys are posted to the window itself: keyboard input goes to whichever window of the
    // program is active when it is read, and the window manager may still be moving the
    // activation between the program's windows (the splash, a dialog) at that moment. The
    // modifiers are held in the input state this thread shares with the window's until
    // releaseKeys().
    const WORD last = keys.back();
    keys.pop_back();
    if (!keys.empty() && heldFor == 0 && AttachThreadInput(GetCurrentThreadId(), thread, TRUE)) {
        heldFor = thread;
    }
    BYTE state[256] = {};
    GetKeyboardState(state);
    for (const WORD modifier : keys) {
        state[modifier] |= 0x80;
    }
    SetKeyboardState(state);
    const auto scan = static_cast<LPARAM>(MapVirtualKeyW(last, MAPVK_VK_TO_VSC));
    PostMessageW(target, WM_KEYDOWN, last, 1 | (scan << 16));
    PostMessageW(target, WM_KEYUP, last, 1 | (scan << 16) | (LPARAM{3} << 30));
}

void releaseKeys(const QStringList& keys)
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    for (const QString& name : keys) {
        if (const WORD key = virtualKey(name); key != 0) {
            state[key] &= 0x7f;
        }
    }
    SetKeyboardState(state);
    if (heldFor != 0) {
        AttachThreadInput(GetCurrentThreadId(), heldFor, FALSE);
        heldFor = 0;
    }
}
