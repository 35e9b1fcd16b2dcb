#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The faces the windows are drawn in. Each is a face every Windows has, then faces of its shape
// where it is missing (Wine has no Verdana, and its Tahoma loses strokes at small sizes; DejaVu
// Sans comes from Verdana's shape), then any sans-serif face: never the first face of the
// system's list, which is what a missing face falls back to otherwise (a serif one under Wine).
inline QFont windowFont(const QStringList& families)
{
    QFont font(families.first());
    font.setFamilies(families);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

inline QFont verdanaFont()
{
    return windowFont(
        {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("Tahoma")});
}

inline QFont tahomaFont()
{
    return windowFont({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
}

// The dialogs' face: Tahoma at `pointSize` points.
inline QFont dialogFont(int pointSize)
{
    QFont font = tahomaFont();
    font.setPointSize(pointSize);
    return font;
}
