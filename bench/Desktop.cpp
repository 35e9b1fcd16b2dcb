/*
 * Watches one X screen by asking, not by events: every look is a round trip to the server over a
 * single connection, which the object owns from constructor to destructor. The constructor
 * resolves the atoms that the later property reads need. A look walks the window manager's client
 * list on the root window, and the waiting methods repeat such looks with a short sleep until a
 * state is reached or a limit passes. Key presses go to whatever has the focus, so focus comes
 * before press.
 */
#include "Desktop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <thread>
#include <xcb/xtest.h>

namespace bench {

namespace {

// xcb hands out replies from malloc, so they are released with free, not delete.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The sleep between two looks, and so about how late a moment can be noticed, besides the round
// trips themselves.
constexpr auto pollPause = std::chrono::microseconds(500);
constexpr auto windowLimit = std::chrono::seconds(30);

} // namespace

Desktop::Desktop(const std::string& display)
    : fConnection(xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr))
{
    // xcb_connect reports failure through this check, never by a null pointer, and even a failed
    // connection has to be released. The destructor doesn't run when the constructor throws, hence
    // the disconnect here.
    if (xcb_connection_has_error(fConnection) != 0) {
        xcb_disconnect(fConnection);
        throw std::runtime_error("no X display " + display);
    }
    fRoot = xcb_setup_roots_iterator(xcb_get_setup(fConnection)).data->root;
    fClientList = atom("_NET_CLIENT_LIST");
    fName = atom("_NET_WM_NAME");
    fPid = atom("_NET_WM_PID");
}

Desktop::~Desktop()
{
    xcb_disconnect(fConnection);
}

std::optional<Desktop::Seen> Desktop::find(const std::string& title)
{
    for (const xcb_window_t window : property<xcb_window_t>(fRoot, fClientList)) {
        // rfind from position 0 can match only at the start, so this is a prefix test.
        if (titleOf(window).rfind(title, 0) == 0 && viewable(window)) {
            const std::vector<std::uint32_t> owner = property<std::uint32_t>(window, fPid);
            // The pid is 0 when the window doesn't state one. The time is read after the answers,
            // so the window was already viewable by then.
            return Seen{window, owner.empty() ? 0 : static_cast<pid_t>(owner[0]), Clock::now()};
        }
    }
    return std::nullopt;
}

// One limit covers all titles together. Each keeps its first sighting, so a window may have gone
// again by the time the last one is found.
std::vector<Desktop::Seen> Desktop::await(const std::vector<std::string>& titles)
{
    std::vector<std::optional<Seen>> seen(titles.size());
    const auto missing = [&seen] {
        return std::find_if(seen.begin(), seen.end(), [](const auto& s) { return !s; });
    };
    const Clock::time_point limit = Clock::now() + windowLimit;
    while (missing() != seen.end()) {
        if (Clock::now() > limit) {
            std::string present;
            for (const xcb_window_t window : property<xcb_window_t>(fRoot, fClientList)) {
                present += " \"" + titleOf(window) + "\"";
            }
            throw std::runtime_error("no window \"" + titles[missing() - seen.begin()] +
                                     "\" appeared; windows listed now:" + present);
        }
        for (std::size_t i = 0; i < titles.size(); ++i) {
            if (!seen[i]) {
                seen[i] = find(titles[i]);
            }
        }
        std::this_thread::sleep_for(pollPause);
    }
    std::vector<Seen> found;
    for (const auto& s : seen) {
        found.push_back(*s);
    }
    return found;
}

// A destroyed window gives no attributes, which viewable reports as false, so hiding and
// destroying both end the wait.
Clock::time_point Desktop::awaitGone(xcb_window_t window)
{
    const Clock::time_point limit = Clock::now() + windowLimit;
    while (viewable(window)) {
        if (Clock::now() > limit) {
            throw std::runtime_error("a window stayed on screen");
        }
        std::this_thread::sleep_for(pollPause);
    }
    return Clock::now();
}

bool Desktop::viewable(xcb_window_t window)
{
    const Reply<xcb_get_window_attributes_reply_t> answer(
        xcb_get_window_attributes_reply(fConnection, xcb_get_window_attributes(fConnection, window),
                                        nullptr),
        &std::free);
    return answer && answer->map_state == XCB_MAP_STATE_VIEWABLE;
}

void Desktop::focus(xcb_window_t window)
{
    xcb_set_input_focus(fConnection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    // Asking for the focus forces a round trip: once the answer is here, the server has handled
    // the focus request before it.
    std::free(xcb_get_input_focus_reply(fConnection, xcb_get_input_focus(fConnection), nullptr));
}

void Desktop::press(xcb_keysym_t symbol)
{
    const xcb_keycode_t key = keycodeOf(symbol);
    xcb_test_fake_input(fConnection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0,
                        0);
    xcb_test_fake_input(fConnection, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0,
                        0);
    // No reply is awaited here, so without the flush the key events could stay in the connection's
    // buffer.
    xcb_flush(fConnection);
}

// Read at every look, never kept: a new program's window may have the number of an ended one's.
std::string Desktop::titleOf(xcb_window_t window)
{
    const std::vector<char> name = property<char>(window, fName);
    return {name.begin(), name.end()};
}

xcb_keycode_t Desktop::keycodeOf(xcb_keysym_t symbol)
{
    const xcb_setup_t* setup = xcb_get_setup(fConnection);
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    const Reply<xcb_get_keyboard_mapping_reply_t> mapping(
        xcb_get_keyboard_mapping_reply(
            fConnection, xcb_get_keyboard_mapping(fConnection, setup->min_keycode, count), nullptr),
        &std::free);
    if (!mapping) {
        throw std::runtime_error("no keyboard mapping");
    }
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKey = mapping->keysyms_per_keycode;
    for (int i = 0; i < count * perKey; ++i) {
        if (symbols[i] == symbol) {
            // The table is flat, with perKey symbols for each keycode. With a smallest keycode of
            // 8 and 7 symbols per key, index 200 gives 8 + 200 / 7 = 36.
            return static_cast<xcb_keycode_t>(setup->min_keycode + i / perKey);
        }
    }
    throw std::runtime_error("no key for the keysym " + std::to_string(symbol));
}

// The 0 for only-if-exists creates a name not yet known, so the atom is valid even before another
// program uses it.
xcb_atom_t Desktop::atom(const char* name)
{
    const Reply<xcb_intern_atom_reply_t> answer(
        xcb_intern_atom_reply(
            fConnection,
            xcb_intern_atom(fConnection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    return answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// T must fit the property's format: char for 8-bit text, a 32-bit type for windows and pids. An
// absent property or a vanished window gives an empty vector.
template <typename T> std::vector<T> Desktop::property(xcb_window_t window, xcb_atom_t name)
{
    const Reply<xcb_get_property_reply_t> answer(
        xcb_get_property_reply(
            fConnection,
            xcb_get_property(fConnection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536),
            nullptr),
        &std::free);
    if (!answer) {
        return {};
    }
    const auto* values = static_cast<const T*>(xcb_get_property_value(answer.get()));
    const auto bytes = static_cast<std::size_t>(xcb_get_property_value_length(answer.get()));
    // The length is in bytes: 12 bytes make three window ids. The values are copied because the
    // reply is freed on return.
    return std::vector<T>(values, values + bytes / sizeof(T));
}

} // namespace bench
