#include "LocalHttpServer.h"

#include <chrono>
#include <httplib.h>
#include <stdexcept>
#ifdef _WIN32
#include <winsock2.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

LocalHttpServer::LocalHttpServer()
    : fServer(std::make_unique<httplib::Server>())
{}

LocalHttpServer::LocalHttpServer(const std::string& certificateFile, const std::string& keyFile)
    : fServer(std::make_unique<httplib::SSLServer>(certificateFile.c_str(), keyFile.c_str()))
    , fTls(true)
{
    if (!fServer->is_valid()) {
        throw std::runtime_error("the test certificate could not be loaded");
    }
}

LocalHttpServer::~LocalHttpServer()
{
    fServer->stop();
    if (fThread.joinable()) {
        fThread.join();
    }
}

void LocalHttpServer::beforeRouting(httplib::Server::HandlerWithResponse handler)
{
    fBeforeRouting = std::move(handler);
}

void LocalHttpServer::start()
{
    // Counted on arrival: a client that has its answer finds its request counted.
    fServer->set_pre_routing_handler(
        [this](const httplib::Request& request, httplib::Response& response) {
            ++fRequests;
            return fBeforeRouting ? fBeforeRouting(request, response)
                                  : httplib::Server::HandlerResponse::Unhandled;
        });
    fPort = fServer->bind_to_any_port("127.0.0.1");
    if (fPort <= 0) {
        throw std::runtime_error("the test server could not bind to 127.0.0.1");
    }
    fThread = std::thread([this] { fServer->listen_after_bind(); });
    while (!fServer->is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string LocalHttpServer::baseUrl() const
{
    return std::string(fTls ? "https" : "http") + "://127.0.0.1:" + std::to_string(fPort) + "/";
}

int closedLocalPort()
{
    // A port that was just free is almost surely still free a moment later.
    // httplib.h has Windows' sockets started for the program.
    const auto probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
#ifdef _WIN32
    ::closesocket(probe);
#else
    ::close(probe);
#endif
    return ntohs(address.sin_port);
}
