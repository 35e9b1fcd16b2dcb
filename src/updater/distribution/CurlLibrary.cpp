#include "CurlLibrary.h"

#include <QCoreApplication>
#include <QLibrary>
#include <stdexcept>

namespace {

QString programLibrary()
{
#ifdef Q_OS_WIN
    // From the program's own folder only: a name alone would also be looked for in the current
    // folder, where anyone could put a library of that name.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" VOLTARI_CURL_LIBRARY);
#else
    return QStringLiteral(VOLTARI_CURL_LIBRARY);
#endif
}

std::runtime_error failure(const QString& fileName, const QString& reason)
{
    return std::runtime_error(QStringLiteral("No se pudo cargar la biblioteca de descargas %1: %2")
                                  .arg(fileName, reason)
                                  .toStdString());
}

} // namespace

const TCurlLibrary& TCurlLibrary::instance()
{
    // A failed load is tried again by the next caller.
    static const TCurlLibrary library(programLibrary());
    return library;
}

TCurlLibrary::TCurlLibrary(const QString& fileName)
{
    QLibrary library(fileName);
    if (!library.load()) {
        throw failure(fileName, library.errorString());
    }
    const auto resolve = [&](auto& function, const char* name) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
        if (function == nullptr) {
            throw failure(fileName, QStringLiteral("falta %1").arg(QLatin1StringView(name)));
        }
    };
    decltype(&curl_global_init) globalInit = nullptr;
    resolve(globalInit, "curl_global_init");
    resolve(init, "curl_easy_init");
    resolve(cleanup, "curl_easy_cleanup");
    resolve(setopt, "curl_easy_setopt");
    resolve(getinfo, "curl_easy_getinfo");
    resolve(perform, "curl_easy_perform");
    resolve(header, "curl_easy_header");
    resolve(slistAppend, "curl_slist_append");
    resolve(slistFreeAll, "curl_slist_free_all");
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        throw failure(fileName, QStringLiteral("no se inicializó"));
    }
}
