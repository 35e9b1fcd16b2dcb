#pragma once

#include <QString>

// The text without the characters up to U+0020 (blanks and control characters) at either end.
// QString::trimmed() differs: it keeps control characters and removes other Unicode spaces.
inline QString trimmedText(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20) {
        ++begin;
    }
    while (end > begin && text.at(end - 1).unicode() <= 0x20) {
        --end;
    }
    return text.mid(begin, end - begin);
}
