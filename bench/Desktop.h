// An observer of one X desktop on a connection of its own: the windows its window manager lists,
// with their titles and owners, and keys pressed as a keyboard would (XTest).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>
#include <xcb/xcb.h>

namespace bench {

using Clock = std::chrono::steady_clock;

constexpr xcb_keysym_t returnKey = 0xff0d;
constexpr xcb_keysym_t escapeKey = 0xff1b;

class Desktop {
public:
    struct Seen {
        xcb_window_t window = XCB_WINDOW_NONE;
        pid_t pid = 0;
        Clock::time_point at;
    };

    // The display named, or DISPLAY's when empty.
    explicit Desktop(const std::string& display = {});
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The viewable window whose title begins with the text, if one is listed now.
    std::optional<Seen> find(const std::string& title);

    // When each window whose title begins with one of the texts was first viewable, in their
    // order; fails when one is not within the limit.
    std::vector<Seen> await(const std::vector<std::string>& titles);

    // When the window was first seen no longer viewable (hidden or destroyed).
    Clock::time_point awaitGone(xcb_window_t window);

    bool viewable(xcb_window_t window);
    void focus(xcb_window_t window);

    // A key pressed and released as a keyboard would, to the window that has the focus.
    void press(xcb_keysym_t symbol);

private:
    std::string titleOf(xcb_window_t window);
    xcb_keycode_t keycodeOf(xcb_keysym_t symbol);
    xcb_atom_t atom(const char* name);
    template <typename T> std::vector<T> property(xcb_window_t window, xcb_atom_t name);

    xcb_connection_t* fConnection;
    xcb_window_t fRoot = XCB_WINDOW_NONE;
    xcb_atom_t fClientList = XCB_ATOM_NONE;
    xcb_atom_t fName = XCB_ATOM_NONE;
    xcb_atom_t fPid = XCB_ATOM_NONE;
};

} // namespace bench
