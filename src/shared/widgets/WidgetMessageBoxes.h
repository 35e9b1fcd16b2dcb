#pragma once

// Binds the core's message boxes to real, ownerless dialog boxes.
void bindWidgetMessageBoxes();
