#include "TestDesktop.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <xcb/xcb.h>

namespace testdesktop {
namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

struct Connection {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Connection() { xcb_disconnect(c); }
    bool ok() const { return xcb_connection_has_error(c) == 0; }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

    xcb_atom_t atom(const std::string& name) const
    {
        const Reply<xcb_intern_atom_reply_t> answer(
            xcb_intern_atom_reply(
                c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(name.size()), name.data()),
                nullptr),
            &std::free);
        return answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // The windows a property of `window` names; nothing when it is not set.
    std::optional<std::vector<platform::WindowHandle>> windows(xcb_window_t window,
                                                               const std::string& property) const
    {
        const Reply<xcb_get_property_reply_t> answer(
            xcb_get_property_reply(
                c, xcb_get_property(c, 0, window, atom(property), XCB_ATOM_WINDOW, 0, 65536),
                nullptr),
            &std::free);
        if (!answer || answer->type != XCB_ATOM_WINDOW || answer->format != 32) {
            return std::nullopt;
        }
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(answer.get()));
        return std::vector<platform::WindowHandle>(
            ids, ids + xcb_get_property_value_length(answer.get()) / 4);
    }
};

} // namespace

bool available()
{
    return std::getenv("DISPLAY") != nullptr && Connection().ok();
}

bool windowManagerRuns()
{
    // A manager that ended leaves its root properties behind; its check window is gone.
    const Connection x;
    const auto check = x.windows(x.root(), "_NET_SUPPORTING_WM_CHECK");
    if (!check || check->empty()) {
        return false;
    }
    const auto own = x.windows(check->front(), "_NET_SUPPORTING_WM_CHECK");
    return own && !own->empty() && own->front() == check->front();
}

std::vector<platform::WindowHandle> stackingOrder()
{
    Connection x;
    if (const auto managed =
            windowManagerRuns() ? x.windows(x.root(), "_NET_CLIENT_LIST_STACKING") : std::nullopt) {
        return *managed;
    }
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(x.c, xcb_query_tree(x.c, x.root()), nullptr), &std::free);
    if (!tree) {
        return {};
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

bool isAbove(platform::WindowHandle upper, platform::WindowHandle lower)
{
    const std::vector<platform::WindowHandle> order = stackingOrder();
    const auto upperAt = std::find(order.begin(), order.end(), upper);
    const auto lowerAt = std::find(order.begin(), order.end(), lower);
    return upperAt != order.end() && lowerAt != order.end() && upperAt > lowerAt;
}

platform::WindowHandle inputFocus()
{
    Connection x;
    if (windowManagerRuns()) {
        const auto active = x.windows(x.root(), "_NET_ACTIVE_WINDOW");
        return active && !active->empty() ? active->front() : 0;
    }
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr), &std::free);
    return focus ? focus->focus : 0;
}

std::string windowTitle(platform::WindowHandle window)
{
    Connection x;
    const xcb_atom_t name = x.atom("_NET_WM_NAME");
    const xcb_atom_t property = name != XCB_ATOM_NONE ? name : xcb_atom_t{XCB_ATOM_WM_NAME};
    const Reply<xcb_get_property_reply_t> title(
        xcb_get_property_reply(x.c,
                               xcb_get_property(x.c, 0, static_cast<xcb_window_t>(window), property,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                               nullptr),
        &std::free);
    if (!title) {
        return {};
    }
    const auto* text = static_cast<const char*>(xcb_get_property_value(title.get()));
    return {text, text + xcb_get_property_value_length(title.get())};
}

std::string describe()
{
    std::string text = windowManagerRuns() ? "window manager runs; windows, bottom first:\n"
                                           : "no window manager; windows, bottom first:\n";
    Connection x;
    for (const platform::WindowHandle window : stackingOrder()) {
        const auto id = static_cast<xcb_window_t>(window);
        const Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, id), nullptr),
            &std::free);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        text += "  " + std::to_string(id) + " \"" + windowTitle(window) + "\"" +
                (viewable ? "" : " (not viewable)") + "\n";
    }
    return text;
}

} // namespace testdesktop
