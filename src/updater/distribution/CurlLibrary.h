#pragma once

#include <QString>
#include <curl/curl.h>

// libcurl, loaded when the first download begins rather than with the program: it brings a few
// dozen libraries of its own (TLS, LDAP, Kerberos, SSH, IDN) whose loading would delay every
// start, while most runs find every artefact in place and never download one.
class TCurlLibrary final {
public:
    // The program's libcurl, loaded and initialised once; throws std::runtime_error, saying
    // which library and why, when it cannot be loaded.
    static const TCurlLibrary& instance();

    // Loads and initialises the library at `fileName`, which stays loaded for good.
    explicit TCurlLibrary(const QString& fileName);

    decltype(&curl_easy_init) init;
    decltype(&curl_easy_cleanup) cleanup;
    decltype(&curl_easy_setopt) setopt;
    decltype(&curl_easy_getinfo) getinfo;
    decltype(&curl_easy_perform) perform;
    decltype(&curl_easy_header) header;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
};
