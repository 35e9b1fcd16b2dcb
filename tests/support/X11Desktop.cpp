#include "X11Desktop.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace x11desktop {
namespace {

struct Connection {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~Connection() { xcb_disconnect(c); }
    bool ok() const { return xcb_connection_has_error(c) == 0; }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
};

} // namespace

bool available()
{
    return std::getenv("DISPLAY") != nullptr && Connection().ok();
}

std::vector<platform::WindowHandle> stackingOrder()
{
    Connection x;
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
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr), &std::free);
    return focus ? focus->focus : 0;
}

std::string windowTitle(platform::WindowHandle window)
{
    Connection x;
    const char name[] = "_NET_WM_NAME";
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(x.c, xcb_intern_atom(x.c, 0, sizeof name - 1, name), nullptr),
        &std::free);
    const xcb_atom_t property = atom ? atom->atom : xcb_atom_t{XCB_ATOM_WM_NAME};
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> title(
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

} // namespace x11desktop
