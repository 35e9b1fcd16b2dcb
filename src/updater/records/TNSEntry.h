#pragma once

#include <QString>

// One entry of a TNS names file as the lenient reader decodes it.
class TTNSEntry final {
public:
    TTNSEntry(QString aDescription, QString aValue, QString aHost)
        : description(std::move(aDescription))
        , value(std::move(aValue))
        , Host(std::move(aHost))
    {}

    QString description;
    QString value;
    QString Host;
};
