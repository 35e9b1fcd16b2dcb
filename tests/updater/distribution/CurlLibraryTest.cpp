#include "distribution/CurlLibrary.h"

#include "LoadedLibrary.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

#ifdef _WIN32
const QString curlFileName = QStringLiteral("libcurl-4.dll");
// A library that loads but is not libcurl.
const char* const otherLibrary = "zlib1.dll";
#else
const QString curlFileName = QStringLiteral("libcurl.so.4");
const char* const otherLibrary = "libz.so.1";
#endif

bool curlIsMapped()
{
    return libraryIsLoaded(curlFileName);
}

// Nothing the updater links brings libcurl in with it: the program loads it at the first
// download, and then for good.
TEST(CurlLibrary, IsLoadedAtItsFirstUseOnly)
{
    EXPECT_FALSE(curlIsMapped());
    const TCurlLibrary& library = TCurlLibrary::instance();
    EXPECT_TRUE(curlIsMapped());
    EXPECT_EQ(&library, &TCurlLibrary::instance());
    CURL* handle = library.init();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(library.setopt(handle, CURLOPT_NOSIGNAL, 1L), CURLE_OK);
    library.cleanup(handle);
}

TEST(CurlLibrary, ALibraryThatCannotServeSaysWhichAndWhy)
{
    struct Case {
        const char* fileName;
        const char* reason;
    };
    const Case cases[] = {
        {"voltari-no-such-library.so", "voltari-no-such-library.so"},
        {otherLibrary, "falta curl_global_init"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        try {
            TCurlLibrary library(QString::fromLatin1(c.fileName));
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find("No se pudo cargar la biblioteca de descargas"), std::string::npos)
                << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
    }
}

} // namespace
