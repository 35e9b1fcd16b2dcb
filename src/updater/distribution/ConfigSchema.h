#pragma once

#include <QDateTime>
#include <QString>

// The product configuration of an ERP schema.
struct TConfig_Schema {
    QString produto;
    QDateTime dbdateupdated;
    QString dbrevision;
    QString prodrevisiondbmin;
    QDateTime productdateupdated;
    QString productversion;
    // Base address of the update service, ending in "/".
    QString servicoappurl;

    // One labelled line per field, joined by CR LF; dates in the workstation's short format.
    QString toString() const;
};
