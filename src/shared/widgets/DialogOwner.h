#pragma once

class QWidget;

// The window a new dialog or message box belongs to: the modal dialog in front, else the
// program's visible splash screen, else none. An owned window always stays above its owner
// (transient for it on X11, owned on Windows), so nothing the program shows can hide behind
// its own splash.
QWidget* dialogOwner();
