/*
 * Creates one window on the default X display and waits for events; a hidden window is created but
 * never mapped. Exit code 101 means no connection, 102 that it was lost.
 */
#include "ChildWindow.h"

#include <cstdlib>
#include <xcb/xcb.h>

void runChildWindow(bool visible)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::exit(101);
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    if (visible) {
        xcb_map_window(connection, window);
    }
    // Requests are buffered, so without this the window might never reach the server.
    xcb_flush(connection);
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        std::free(event);
    }
    std::exit(102);
}
