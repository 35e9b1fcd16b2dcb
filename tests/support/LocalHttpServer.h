#pragma once

#include <atomic>
#include <httplib.h>
#include <memory>
#include <string>
#include <thread>

// An HTTP(S) server on 127.0.0.1 at a free port, run on a thread of its own, whose answers a
// test sets up (including wrong ones: error pages, cut transfers, slow answers).
class LocalHttpServer final {
public:
    LocalHttpServer();
    // An HTTPS server presenting the certificate and key in these PEM files.
    LocalHttpServer(const std::string& certificateFile, const std::string& keyFile);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Set up the handlers first, then start. A handler that runs before every route is set with
    // beforeRouting, which keeps the count of requests.
    httplib::Server& routes() { return *fServer; }
    void beforeRouting(httplib::Server::HandlerWithResponse handler);
    void start();

    int port() const { return fPort; }
    // "http://127.0.0.1:PORT/" (https for a TLS server).
    std::string baseUrl() const;
    // Requests received so far, each counted before it is answered.
    int requestCount() const { return fRequests.load(); }

private:
    std::unique_ptr<httplib::Server> fServer;
    std::thread fThread;
    int fPort = 0;
    bool fTls = false;
    std::atomic_int fRequests{0};
    httplib::Server::HandlerWithResponse fBeforeRouting;
};

// A port on 127.0.0.1 where nothing listens.
int closedLocalPort();
