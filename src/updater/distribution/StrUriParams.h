#pragma once

#include <QString>

// Fills the placeholders of a URL template: builder(template).paramValue(p, v)...toString().
// Placeholders match without regard to letter case; values go in verbatim.
class TStrUriParams final {
public:
    static TStrUriParams builder(const QString& base);

    TStrUriParams& paramValue(const QString& param, const QString& value);
    QString toString() const { return fBase; }

private:
    explicit TStrUriParams(QString base);

    QString fBase;
};
