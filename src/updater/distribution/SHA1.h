#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

// A SHA-1 digest built in steps: Init, any number of Update calls, Final. Final wipes the state,
// so the next digest begins with Init again; Update or Final without Init raise an error.
class TSHA1 final {
public:
    TSHA1();
    ~TSHA1();
    TSHA1(const TSHA1&) = delete;
    TSHA1& operator=(const TSHA1&) = delete;

    void Init();
    void Update(const char* data, qint64 size);
    void Update(const QByteArray& data) { Update(data.constData(), data.size()); }
    // The digest as 40 upper-case hexadecimal digits.
    QString Final();

private:
    struct Context;
    std::unique_ptr<Context> fContext;
};
