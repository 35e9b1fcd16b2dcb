#pragma once

// Binds the core's message boxes to real dialog boxes, owned by the window they come from.
void bindWidgetMessageBoxes();
