#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// A SHA-256 digest built in steps, as TSHA1: Init, any number of Update calls, Final. Final
// wipes the state; Update or Final without Init raise an error.
class TSHA256 final {
public:
    TSHA256();
    ~TSHA256();
    TSHA256(const TSHA256&) = delete;
    TSHA256& operator=(const TSHA256&) = delete;

    void Init();
    void Update(const char* data, qint64 size);
    // The digest as 64 lower-case hexadecimal digits, as recipes write it.
    QString Final();

private:
    struct Context;
    std::unique_ptr<Context> fContext;
};
