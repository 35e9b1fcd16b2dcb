#pragma once

#include "records/TNSEntry.h"

#include <QList>
#include <QString>
#include <stdexcept>

// A TNS names file that ends inside an entry: an entry name without "=" or a block whose
// parentheses are not closed before the last line.
class ETNSFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One entry as the lenient reader accepts it, with the values a connection needs.
struct TTNSAddress {
    // The text before the entry's first "=", as written (an alias list stays one text).
    QString name;
    QString host;
    QString port;
    // "SID" or "SERVICE_NAME".
    QString serviceKey;
    QString service;
};

// The lenient reader of TNSNAMES.ORA files: entries may span any number of lines or stand on
// one, with any indentation. An entry counts only when PROTOCOL, HOST, PORT and then SID or
// SERVICE_NAME follow one another in its text, each followed by "="; other entries are left out
// without a word. Only a "#" in the first column makes a comment line. Runs in time linear in
// the file's size.
class TTNSApi final {
public:
    // The accepted entries in file order, duplicates kept: net service name as description and
    // value, and the host of the entry's first address. A missing file gives an empty list; a
    // file that ends inside an entry raises ETNSFileError and gives no list at all. The schema is
    // not used.
    QList<TTNSEntry> DecodeTNSFile(const QString& ATnsFileName, const QString& ASchema);

    // The same entries with host, port and service.
    QList<TTNSAddress> decodeAddresses(const QString& ATnsFileName);
};
