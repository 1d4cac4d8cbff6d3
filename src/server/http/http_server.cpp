// Connections, their requests and answers, and the drain on stop.
#include "server/http/http_server.h"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

std::chrono::steady_clock::duration Seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(s));
}

Request ToRequest(const http::request<http::string_body>& in, const std::string& peer) {
    Request r;
    r.method = std::string(in.method_string());
    r.target = std::string(in.target());
    for (const auto& field : in) {
        std::string name(field.name_string());
        // Names are lowercased because the services look headers up that way, as in
        // Header("origin"). The cast to unsigned char is needed since tolower is undefined for
        // negative values. A header sent twice keeps its last value.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        r.headers[name] = std::string(field.value());
    }
    r.body = in.body();
    r.peer = peer;
    return r;
}

http::response<http::string_body> ToResponse(const Response& r, unsigned version, bool keep) {
    http::response<http::string_body> out{static_cast<http::status>(r.status), version};
    if (!r.contentType.empty()) out.set(http::field::content_type, r.contentType);
    out.set(http::field::cache_control, "no-store");
    // Set after the defaults, so a service that names its own Cache-Control replaces "no-store".
    for (const auto& [name, value] : r.headers) out.set(name, value);
    out.keep_alive(keep);
    out.body() = r.body;
    // Works out Content-Length from the body, so it must come after the body is set.
    out.prepare_payload();
    return out;
}

}  // namespace

class HttpServer::Impl {
public:
    Impl(Service& service, HttpOptions options)
        : service_(service), options_(options), acceptor_(ioc_), signals_(ioc_) {}

    class Session;

    Service& service_;
    HttpOptions options_;
    // Declared ahead of the acceptor and the signal set, which are built on it and must be
    // destroyed before it.
    asio::io_context ioc_;
    tcp::acceptor acceptor_;
    asio::signal_set signals_;
    // Atomic because sessions read it on whichever thread runs them while a stop may come from
    // another.
    std::atomic<bool> stopping_{false};
    std::mutex sessionsMutex_;
    std::set<std::shared_ptr<Session>> sessions_;

    void Accept();
    void BeginStop();
    // The caller must hold its own reference, as Close does with shared_from_this(), since this
    // erase may drop the set's last one.
    void Forget(const std::shared_ptr<Session>& s) {
        std::lock_guard<std::mutex> lock(sessionsMutex_);
        sessions_.erase(s);
    }
};

// One connection, one request at a time: Read, OnRead, the service, Write, then Read again or
// Close. Its socket lives on a strand, so its handlers do not overlap even with several threads in
// Run. Each pending operation holds a shared pointer to the session, which keeps it alive until
// the handler has run.
class HttpServer::Impl::Session : public std::enable_shared_from_this<Session> {
public:
    Session(Impl& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {
        beast::error_code ec;
        // Read once at the start, while the connection is fresh. If the client has already gone,
        // peer_ stays empty.
        const auto endpoint = stream_.socket().remote_endpoint(ec);
        if (!ec) peer_ = endpoint.address().to_string();
    }

    void Start() { Read(); }

    // Idle connections close at once when the server stops; busy ones after their answer.
    void CloseIfIdle() {
        // Posted to the session's strand because the stop runs elsewhere, and busy_ may be read
        // only where the session's handlers change it.
        asio::post(stream_.get_executor(), [self = shared_from_this()] {
            if (!self->busy_) self->Close();
        });
    }

private:
    void Read() {
        // A Beast parser serves one message, so each request gets a new one. buffer_ is kept, as
        // it may already hold the start of the next request.
        parser_.emplace();
        // The limit of 131072 bytes leaves room for the largest record's 87384 base64 characters
        // with the ticket around them.
        parser_->body_limit(kMaxBodyBytes);
        parser_->header_limit(static_cast<uint32_t>(server_.options_.maxHeaderBytes));
        stream_.expires_after(Seconds(server_.options_.readSeconds));
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        // The two limits are told to the client. Other errors, such as a timeout or a closed
        // connection, leave nobody to answer, so the session just closes.
        if (ec == http::error::body_limit) return Refuse(413, "the body is too large");
        if (ec == http::error::header_limit) return Refuse(431, "the headers are too large");
        if (ec) return Close();
        busy_ = true;
        const http::request<http::string_body>& in = parser_->get();
        version_ = in.version();
        keep_ = in.keep_alive();
        // The connection's loop stays up while the services (a worker, maybe) answer.
        auto work = asio::make_work_guard(server_.ioc_);
        server_.service_.Handle(ToRequest(in, peer_), [self = shared_from_this(),
                                                       work](Response r) mutable {
            // The reply may come on a worker's thread, so the write is handed back to the strand
            // before any session state is touched.
            asio::post(self->stream_.get_executor(), [self, r = std::move(r)] { self->Write(r); });
            // Released after the post, so the loop already has the write queued when the guard
            // goes and cannot run out of work between the two.
            work.reset();
        });
    }

    void Refuse(int status, const std::string& why) {
        busy_ = true;
        // The rest of the refused request is still unread and would be taken for the start of the
        // next one, so the connection cannot be kept.
        keep_ = false;
        Response r;
        r.status = status;
        // The reason is put into the JSON unescaped, so it must hold no quotes or backslashes.
        r.body = "{\"error\":\"" + why + "\"}";
        Write(r);
    }

    void Write(const Response& r) {
        // Looks at stopping_ when the answer is ready, so a request that was running when the stop
        // began is answered and its connection then closed.
        const bool keep = keep_ && !server_.stopping_;
        // async_write only refers to the response, so the handler shares ownership of it until the
        // write is done.
        auto out =
            std::make_shared<http::response<http::string_body>>(ToResponse(r, version_, keep));
        stream_.expires_after(Seconds(server_.options_.writeSeconds));
        http::async_write(stream_, *out,
                          [self = shared_from_this(), out, keep](beast::error_code ec, size_t) {
                              self->busy_ = false;
                              if (ec || !keep) return self->Close();
                              self->Read();
                          });
    }

    void Close() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        // Cancels a read still waiting, whose handler then comes back with an error and calls
        // Close again. The second round finds nothing left to erase.
        stream_.close();
        server_.Forget(shared_from_this());
    }

    Impl& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    std::string peer_;
    unsigned version_ = 11;
    bool keep_ = false;
    bool busy_ = false;
};

void HttpServer::Impl::Accept() {
    // Each new socket gets its own strand, which is what keeps one session's handlers from running
    // side by side.
    acceptor_.async_accept(asio::make_strand(ioc_), [this](beast::error_code ec, tcp::socket s) {
        if (ec || stopping_) return;
        auto session = std::make_shared<Session>(*this, std::move(s));
        {
            std::lock_guard<std::mutex> lock(sessionsMutex_);
            // Entered before Start, so that a stop can find the session and Close has an entry to
            // remove.
            sessions_.insert(session);
        }
        session->Start();
        Accept();
    });
}

void HttpServer::Impl::BeginStop() {
    // Only the first stop goes on, so a signal and a call to Stop may both arrive.
    if (stopping_.exchange(true)) return;
    asio::post(ioc_, [this] {
        beast::error_code ec;
        acceptor_.close(ec);
        // A pending signal wait counts as work and would keep Run from returning, as would the
        // open acceptor.
        signals_.cancel(ec);
        std::lock_guard<std::mutex> lock(sessionsMutex_);
        // CloseIfIdle only posts. Closing right here would reach Forget, which takes the mutex
        // this loop already holds.
        for (const auto& s : sessions_) s->CloseIfIdle();
    });
}

HttpServer::HttpServer(Service& service, HttpOptions options)
    : impl_(std::make_unique<Impl>(service, options)) {}

HttpServer::~HttpServer() = default;

bool HttpServer::Listen(const std::string& address, uint16_t port, std::string& error) {
    beast::error_code ec;
    // make_address reads numeric addresses and resolves no names, so "localhost" is turned into
    // one by hand.
    const asio::ip::address ip =
        asio::ip::make_address(address == "localhost" ? "127.0.0.1" : address, ec);
    if (ec) {
        error = "\"" + address + "\" is not an address to listen on";
        return false;
    }
    const tcp::endpoint endpoint{ip, port};
    tcp::acceptor& a = impl_->acceptor_;
    a.open(endpoint.protocol(), ec);
    // Must be set before bind to have effect; it lets a restarted server take the port while old
    // connections are still timing out. The steps run only while ec is clear, so the first failure
    // is the one reported.
    if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(endpoint, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + ec.message();
        return false;
    }
    return true;
}

// After listening on port 0 this gives the port the system chose. It is 0 when the acceptor has no
// local endpoint.
uint16_t HttpServer::Port() const {
    beast::error_code ec;
    const auto endpoint = impl_->acceptor_.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

// Call after Listen has succeeded. It blocks until a stop has drained the connections and the loop
// has no work left.
void HttpServer::Run(size_t threads, bool stopOnSignals) {
    if (stopOnSignals) {
        impl_->signals_.add(SIGTERM);
        impl_->signals_.add(SIGINT);
        impl_->signals_.async_wait([this](beast::error_code ec, int) {
            // BeginStop cancels this wait, which then arrives with an error and must not count as
            // a signal.
            if (!ec) Stop();
        });
    }
    impl_->Accept();
    std::vector<std::thread> more;
    // Starts at 1 because the calling thread runs the loop too: 4 threads means 3 more here, and 0
    // and 1 both mean the caller alone.
    for (size_t i = 1; i < threads; ++i) more.emplace_back([this] { impl_->ioc_.run(); });
    impl_->ioc_.run();
    for (std::thread& t : more) t.join();
}

void HttpServer::Stop() { impl_->BeginStop(); }

bool IsLoopback(const std::string& address) {
    if (address == "localhost") return true;
    beast::error_code ec;
    const asio::ip::address ip = asio::ip::make_address(address, ec);
    return !ec && ip.is_loopback();
}

std::string CanonicalAddress(const std::string& address) {
    beast::error_code ec;
    const asio::ip::address ip = asio::ip::make_address(address, ec);
    // Gives one spelling per address, so that texts can be compared: "0:0:0:0:0:0:0:1" becomes
    // "::1". Text that is no address gives an empty string.
    return ec ? std::string() : ip.to_string();
}

}  // namespace server
