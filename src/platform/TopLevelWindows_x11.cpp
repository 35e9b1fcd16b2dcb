#include "TopLevelWindows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <xcb/res.h>
#include <xcb/xcb.h>

// Top-level windows are the managed client windows that a running window manager lists in
// _NET_CLIENT_LIST, or the children of the root window when no manager runs. The owning process
// comes from the X-Resource extension, which knows every client's pid; _NET_WM_PID, which not
// every window carries, is the fallback.
namespace platform {
namespace {

constexpr std::uint32_t iconicState = 3;

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* raw)
{
    return Reply<T>(raw, &std::free);
}

struct WindowFacts {
    xcb_window_t id = XCB_WINDOW_NONE;
    bool viewable = false;
    bool iconic = false;
    ProcessId pid = 0;
};

class Display {
public:
    Display()
        : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_) != 0) {
            return;
        }
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        hasResourceExtension_ = queryResourceExtension();
    }
    ~Display() { xcb_disconnect(connection_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    bool isOpen() const { return root_ != XCB_WINDOW_NONE; }

    xcb_atom_t atom(const char* name)
    {
        const auto cookie =
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        const auto answer = reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
        return answer ? answer->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // The windows a window property names; nothing when it is not set or the window is gone.
    std::optional<std::vector<xcb_window_t>> windowList(xcb_window_t window, const char* property)
    {
        const auto cookie =
            xcb_get_property(connection_, 0, window, atom(property), XCB_ATOM_WINDOW, 0, 65536);
        const auto answer = reply(xcb_get_property_reply(connection_, cookie, nullptr));
        if (!answer || answer->type != XCB_ATOM_WINDOW || answer->format != 32) {
            return std::nullopt;
        }
        const auto* windows =
            static_cast<const xcb_window_t*>(xcb_get_property_value(answer.get()));
        const int count = xcb_get_property_value_length(answer.get()) / 4;
        return std::vector<xcb_window_t>(windows, windows + count);
    }

    // A running window manager names a window of its own on the root window and on that window
    // itself. A manager that crashed or was killed leaves its root properties behind, the
    // client list included, naming a check window that is gone.
    bool windowManagerRuns()
    {
        const auto check = windowList(root_, "_NET_SUPPORTING_WM_CHECK");
        if (!check || check->empty()) {
            return false;
        }
        const auto own = windowList(check->front(), "_NET_SUPPORTING_WM_CHECK");
        return own && !own->empty() && own->front() == check->front();
    }

    // The client windows a running window manager lists.
    std::vector<xcb_window_t> managedClients()
    {
        if (!windowManagerRuns()) {
            return {};
        }
        return windowList(root_, "_NET_CLIENT_LIST").value_or(std::vector<xcb_window_t>());
    }

    std::vector<xcb_window_t> rootChildren()
    {
        const auto answer =
            reply(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
        if (!answer) {
            return {};
        }
        const xcb_window_t* children = xcb_query_tree_children(answer.get());
        return {children, children + xcb_query_tree_children_length(answer.get())};
    }

    std::vector<WindowFacts> topLevelWindows()
    {
        // Without a manager the server has handed every client window back to the root.
        std::vector<xcb_window_t> ids = managedClients();
        if (ids.empty()) {
            ids = rootChildren();
        }
        const xcb_atom_t wmState = atom("WM_STATE");
        const xcb_atom_t wmPid = atom("_NET_WM_PID");

        // All questions go out before the first answer is read: one round trip for all windows.
        struct Pending {
            xcb_get_window_attributes_cookie_t attributes;
            xcb_get_property_cookie_t state;
            xcb_get_property_cookie_t pidProperty;
            xcb_res_query_client_ids_cookie_t clientIds;
        };
        std::vector<Pending> pending;
        pending.reserve(ids.size());
        for (const xcb_window_t id : ids) {
            Pending request{};
            request.attributes = xcb_get_window_attributes(connection_, id);
            request.state = xcb_get_property(connection_, 0, id, wmState, wmState, 0, 2);
            request.pidProperty =
                xcb_get_property(connection_, 0, id, wmPid, XCB_ATOM_CARDINAL, 0, 1);
            if (hasResourceExtension_) {
                const xcb_res_client_id_spec_t owner{id, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
                request.clientIds = xcb_res_query_client_ids(connection_, 1, &owner);
            }
            pending.push_back(request);
        }

        std::vector<WindowFacts> windows;
        windows.reserve(ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            WindowFacts facts;
            facts.id = ids[i];
            if (const auto attributes = reply(
                    xcb_get_window_attributes_reply(connection_, pending[i].attributes, nullptr))) {
                facts.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
            }
            if (const auto state =
                    reply(xcb_get_property_reply(connection_, pending[i].state, nullptr));
                state && state->format == 32 && xcb_get_property_value_length(state.get()) >= 4) {
                facts.iconic = *static_cast<const std::uint32_t*>(
                                   xcb_get_property_value(state.get())) == iconicState;
            }
            if (const auto property =
                    reply(xcb_get_property_reply(connection_, pending[i].pidProperty, nullptr));
                property && property->format == 32 &&
                xcb_get_property_value_length(property.get()) >= 4) {
                facts.pid =
                    *static_cast<const std::uint32_t*>(xcb_get_property_value(property.get()));
            }
            if (hasResourceExtension_) {
                if (const auto clientPid = resourceOwnerPid(pending[i].clientIds)) {
                    facts.pid = *clientPid;
                }
            }
            windows.push_back(facts);
        }
        return windows;
    }

    void raiseAndFocus(const WindowFacts& window)
    {
        if (!window.viewable) {
            xcb_map_window(connection_, window.id);
        }
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection_, window.id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_POINTER_ROOT, window.id, XCB_CURRENT_TIME);

        // A window manager restores, raises and focuses on request of a pager (source 2).
        xcb_client_message_event_t activate{};
        activate.response_type = XCB_CLIENT_MESSAGE;
        activate.format = 32;
        activate.window = window.id;
        activate.type = atom("_NET_ACTIVE_WINDOW");
        activate.data.data32[0] = 2;
        activate.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&activate));
        // Wait until the server has taken every request before the connection goes.
        reply(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }

private:
    bool queryResourceExtension()
    {
        const xcb_query_extension_reply_t* extension =
            xcb_get_extension_data(connection_, &xcb_res_id);
        if (extension == nullptr || extension->present == 0) {
            return false;
        }
        const auto version = reply(xcb_res_query_version_reply(
            connection_, xcb_res_query_version(connection_, 1, 2), nullptr));
        return version && (version->server_major > 1 ||
                           (version->server_major == 1 && version->server_minor >= 2));
    }

    std::optional<ProcessId> resourceOwnerPid(xcb_res_query_client_ids_cookie_t cookie)
    {
        const auto answer = reply(xcb_res_query_client_ids_reply(connection_, cookie, nullptr));
        if (!answer) {
            return std::nullopt;
        }
        for (auto it = xcb_res_query_client_ids_ids_iterator(answer.get()); it.rem > 0;
             xcb_res_client_id_value_next(&it)) {
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) != 0 &&
                xcb_res_client_id_value_value_length(it.data) >= 1) {
                return *xcb_res_client_id_value_value(it.data);
            }
        }
        return std::nullopt;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    bool hasResourceExtension_ = false;
};

} // namespace

std::vector<WindowHandle> visibleTopLevelWindows(ProcessId pid)
{
    Display display;
    if (!display.isOpen()) {
        return {};
    }
    std::vector<WindowHandle> found;
    for (const WindowFacts& window : display.topLevelWindows()) {
        if (window.viewable && window.pid == pid) {
            found.push_back(window.id);
        }
    }
    return found;
}

bool bringProcessWindowToFront(ProcessId pid)
{
    Display display;
    if (!display.isOpen()) {
        return false;
    }
    // The first window a program made has the lowest id: that is its main window.
    std::optional<WindowFacts> first;
    for (const WindowFacts& window : display.topLevelWindows()) {
        if (window.pid == pid && (window.viewable || window.iconic) &&
            (!first || window.id < first->id)) {
            first = window;
        }
    }
    if (!first) {
        return false;
    }
    display.raiseAndFocus(*first);
    return true;
}

} // namespace platform
