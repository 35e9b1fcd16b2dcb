#pragma once

#include <QPixmap>

// The pictures of a connection test step's state, drawn here: a red cross (failed), a green
// tick (passed), a blue clock (running), a grey ring (not run yet).
class TStateImages final {
public:
    TStateImages() = delete;

    static QPixmap picture(int state, int size);
};
