#pragma once

// Binds the core's web browser to the desktop's default browser.
void bindDesktopWebBrowser();
