// A small HTTP/1.1 client over sockets, with TLS through OpenSSL for https URLs.
#include "tessaron/signing/HttpPost.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dsig {

namespace {

// Sends a POST and returns the body of a 200 answer, following redirects. httpPost splits the URL,
// then runs one exchange per hop; each exchange opens its own Connection, sends the request, and
// collects raw bytes until the answer is complete, too large or ended by the peer. Those bytes go
// to parseHttpAnswer, which takes status, location and body from them. A step that fails returns
// false, and the reason reaches the caller in failure.
struct Url {
    bool tls = false;
    std::string host;
    std::string port;
    std::string path;
};

// Expects a fresh Url, because tls is only ever set to true here. After the scheme, host:8080/x
// gives port 8080 and path /x, while a bare host gets the path / and the scheme's default port.
bool parseUrl(std::string const& text, Url& url)
{
    std::string rest;
    if (text.compare(0, 7, "http://") == 0) {
        rest = text.substr(7);
    } else if (text.compare(0, 8, "https://") == 0) {
        url.tls = true;
        rest = text.substr(8);
    } else {
        return false;
    }
    size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    url.path = slash == std::string::npos ? "/" : rest.substr(slash);
    // User names and passwords in a URL are not supported, so an authority that has them is
    // refused.
    if (authority.find('@') != std::string::npos) return false;
    std::string host = authority, port;
    // The brackets around an IPv6 address keep its colons apart from the one before the port. With
    // the closing bracket at index 4, characters 1 to 3 are the host and the port starts at 6. The
    // host is stored without brackets, the form getaddrinfo and the certificate check take.
    if (!host.empty() && host[0] == '[') {
        size_t close = host.find(']');
        if (close == std::string::npos) return false;
        if (close + 1 < host.size()) {
            if (host[close + 1] != ':') return false;
            port = host.substr(close + 2);
        }
        host = host.substr(1, close - 1);
    } else {
        size_t colon = host.rfind(':');
        if (colon != std::string::npos) {
            port = host.substr(colon + 1);
            host = host.substr(0, colon);
        }
    }
    if (host.empty()) return false;
    for (char c : port)
        if (c < '0' || c > '9') return false;
    // Both strings go unescaped into the request text, where a space or line break would end the
    // request line or field early.
    for (char c : url.path + host)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
    url.host = host;
    url.port = port.empty() ? (url.tls ? "443" : "80") : port;
    return true;
}

using Clock = std::chrono::steady_clock;

// One socket with optional TLS on top. The deadline is fixed at construction, so the waits for
// connecting, handshake, sending and receiving share a single timeoutMs. The object owns the
// socket and both TLS handles and frees whichever of them exist, at whatever step open stopped.
class Connection {
public:
    explicit Connection(HttpLimits const& l) : limits(l), deadline(Clock::now() + std::chrono::milliseconds(l.timeoutMs)) {}
    ~Connection()
    {
        // SSL_shutdown may still write to the socket, so the descriptor is closed last.
        if (ssl) {
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        if (ctx) SSL_CTX_free(ctx);
        if (fd >= 0) ::close(fd);
    }

    bool open(Url const& url, std::string& failure)
    {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(url.host.c_str(), url.port.c_str(), &hints, &found) != 0 || !found) {
            failure = "host not found";
            return false;
        }
        std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> list(found, &freeaddrinfo);
        // Tries the addresses in the order getaddrinfo gave them and keeps the first that
        // connects. Resetting fd to -1 marks the failure and keeps the destructor from closing the
        // descriptor a second time.
        for (addrinfo* a = found; a; a = a->ai_next) {
            fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
            if (fd < 0) continue;
            // A non-blocking connect usually reports EINPROGRESS. Becoming writable only means
            // that the attempt has ended, so connected() must then ask how it ended.
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || (errno == EINPROGRESS && waitFor(POLLOUT) && connected()))
                break;
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) {
            failure = "cannot connect";
            return false;
        }
        if (!url.tls) return true;
        ctx = SSL_CTX_new(TLS_client_method());
        if (!ctx || SSL_CTX_set_default_verify_paths(ctx) != 1) {
            failure = "TLS unavailable";
            return false;
        }
        // With this mode the handshake itself fails when the peer's certificate does not verify
        // against the default store.
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
        ssl = SSL_new(ctx);
        if (!ssl || SSL_set_fd(ssl, fd) != 1) {
            failure = "TLS unavailable";
            return false;
        }
        // The peer must prove the name of the URL: an address against its IP names, a host name
        // against its DNS names (and only a host name goes out as the server name).
        unsigned char address[16];
        // Only the return values matter; the 16 bytes are scratch space, large enough for either
        // address family.
        bool literal = inet_pton(AF_INET, url.host.c_str(), address) == 1 || inet_pton(AF_INET6, url.host.c_str(), address) == 1;
        bool named = literal ? X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), url.host.c_str()) == 1
                             : SSL_set_tlsext_host_name(ssl, url.host.c_str()) == 1 && SSL_set1_host(ssl, url.host.c_str()) == 1;
        if (!named) {
            failure = "TLS unavailable";
            return false;
        }
        // On a non-blocking socket the handshake takes several calls; retry waits for what OpenSSL
        // asked for, and any other outcome ends the loop.
        for (;;) {
            int r = SSL_connect(ssl);
            if (r == 1) return true;
            if (!retry(r)) {
                failure = "TLS handshake failed";
                return false;
            }
        }
    }

    bool send(std::string const& data)
    {
        size_t done = 0;
        while (done < data.size()) {
            if (ssl) {
                // After a wait done is unchanged, so the call is repeated with the same buffer and
                // length, as OpenSSL requires for an unfinished write.
                int r = SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done));
                if (r > 0) {
                    done += static_cast<size_t>(r);
                } else if (!retry(r)) {
                    return false;
                }
            } else {
                // MSG_NOSIGNAL turns a write to a closed connection into an error return;
                // otherwise SIGPIPE could end the process.
                ssize_t r = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
                if (r > 0) {
                    done += static_cast<size_t>(r);
                } else if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    if (!waitFor(POLLOUT)) return false;
                } else {
                    return false;
                }
            }
        }
        return true;
    }

    // Up to n bytes; 0 at the end of the answer, -1 on an error or time-out.
    long receive(char* buf, size_t n)
    {
        for (;;) {
            if (ssl) {
                int r = SSL_read(ssl, buf, static_cast<int>(n));
                if (r > 0) return r;
                // The peer's TLS close notice is the regular end of the data. It is tested before
                // retry, which would count it as an error.
                if (SSL_get_error(ssl, r) == SSL_ERROR_ZERO_RETURN) return 0;
                if (!retry(r)) return -1;
            } else {
                ssize_t r = ::recv(fd, buf, n, 0);
                if (r >= 0) return r;
                if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
                if (!waitFor(POLLIN)) return -1;
            }
        }
    }

private:
    bool connected()
    {
        int err = 0;
        socklen_t len = sizeof err;
        return getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
    }
    // Works out the remaining time on each pass, so an interrupted poll does not restart the
    // clock: of 30000 ms, a signal after 10000 leaves 20000. True is also returned when poll
    // reports an error or hang-up; the socket call that follows then reveals it.
    bool waitFor(short events)
    {
        for (;;) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            // A negative time-out would make poll wait without end.
            if (left <= 0) return false;
            pollfd p{fd, events, 0};
            int r = ::poll(&p, 1, static_cast<int>(left));
            if (r > 0) return true;
            if (r == 0 || errno != EINTR) return false;
        }
    }
    // True means the wait succeeded and the same call should be made again. The direction comes
    // from OpenSSL and not from the caller, since a TLS read may need to write and a write may
    // need to read.
    bool retry(int r)
    {
        int e = SSL_get_error(ssl, r);
        // SSL_get_error also looks at the thread's error queue, so a stale entry would spoil the
        // verdict on the next call.
        ERR_clear_error();
        if (e == SSL_ERROR_WANT_READ) return waitFor(POLLIN);
        if (e == SSL_ERROR_WANT_WRITE) return waitFor(POLLOUT);
        return false;
    }

    HttpLimits limits;
    Clock::time_point deadline;
    int fd = -1;
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
};

// Changes ASCII letters only, so the result does not depend on the locale.
std::string lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

struct Head {
    int status = 0;
    // -1 means that the answer gave no length.
    long contentLength = -1;
    bool chunked = false;
    std::string location;
};

// The status line and the header fields this client uses.
bool parseHead(std::string const& head, Head& h)
{
    // The shortest status line accepted is as long as "HTTP/1.1 200", 12 characters.
    if (head.compare(0, 5, "HTTP/") != 0 || head.size() < 12) return false;
    size_t space = head.find(' ');
    if (space == std::string::npos) return false;
    h.status = std::atoi(head.c_str() + space + 1);
    size_t pos = head.find("\r\n");
    // pos stands on the line break before the next field. The head is passed in without its
    // closing blank line, so the last field finds no further break and runs to the end of the
    // string.
    while (pos != std::string::npos) {
        size_t next = head.find("\r\n", pos + 2);
        std::string line = head.substr(pos + 2, next == std::string::npos ? std::string::npos : next - pos - 2);
        size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = lower(line.substr(0, colon));
            std::string value = line.substr(colon + 1);
            while (!value.empty() && (value[0] == ' ' || value[0] == '\t')) value.erase(0, 1);
            if (name == "content-length") h.contentLength = std::atol(value.c_str());
            if (name == "location") h.location = value;
            if (name == "transfer-encoding" && lower(value).find("chunked") != std::string::npos) h.chunked = true;
        }
        pos = next;
    }
    return true;
}

// Limits how much is collected while the blank line after the header has not yet been seen.
size_t const headerCap = 64 * 1024;

// One exchange: false when it failed; otherwise the status, with `location` for a redirect.
bool exchange(Url const& url, std::string const& contentType, std::string const& body, HttpLimits const& limits,
              int& status, std::string& location, std::string& answer, std::string& failure)
{
    Connection c(limits);
    if (!c.open(url, failure)) return false;
    // Puts back the brackets that parseUrl took off an IPv6 address.
    std::string hostField = url.host.find(':') != std::string::npos ? "[" + url.host + "]" : url.host;
    std::string request = "POST " + url.path + " HTTP/1.1\r\nHost: " + hostField + ":" + url.port +
                          "\r\nContent-Type: " + contentType + "\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nAccept: " + contentType + "\r\nConnection: close\r\n\r\n" + body;
    if (!c.send(request)) {
        failure = "cannot send the request";
        return false;
    }
    std::string data;
    size_t headerEnd = std::string::npos;
    Head head;
    char buf[2048];
    // Apart from a failed receive, the ways out of this loop lead to parseHttpAnswer, which names
    // the reason if the answer is unusable.
    for (;;) {
        long n = c.receive(buf, sizeof buf);
        if (n < 0) {
            failure = "transfer failed or timed out";
            return false;
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
        if (headerEnd == std::string::npos) {
            // Searches the whole buffer again, because the blank line may be split between two
            // reads.
            headerEnd = data.find("\r\n\r\n");
            if (headerEnd == std::string::npos) {
                if (data.size() > headerCap) break;
                continue;
            }
            if (!parseHead(data.substr(0, headerEnd), head)) break;
        }
        // The blank line itself takes 4 bytes: 300 bytes received with headerEnd at 96 make 200
        // bytes of body.
        size_t got = data.size() - headerEnd - 4;
        // A chunked body gets 4096 bytes more for its size lines; parseHttpAnswer allows the same.
        if (got > limits.maxBody + (head.chunked ? 4096 : 0)) break;
        // Stops at the promised length without waiting for the peer to close. With no length
        // given, the close marks the end, which is why the request asks for it.
        if (head.contentLength >= 0 && got >= static_cast<size_t>(head.contentLength)) break;
    }
    return parseHttpAnswer(data, limits, status, location, answer, failure);
}

} // namespace

bool parseHttpAnswer(std::string const& data, HttpLimits const& limits, int& status, std::string& location,
                     std::string& answer, std::string& failure)
{
    size_t headerEnd = data.find("\r\n\r\n");
    if (headerEnd == std::string::npos) {
        failure = data.size() > headerCap ? "answer header too long" : "answer cut short";
        return false;
    }
    Head head;
    if (!parseHead(data.substr(0, headerEnd), head)) {
        failure = "not an HTTP answer";
        return false;
    }
    // Set before the body is checked, so both may be filled in even when the result is false.
    status = head.status;
    location = head.location;
    if (head.contentLength > static_cast<long>(limits.maxBody)) {
        failure = "answer too large";
        return false;
    }
    std::string raw = data.substr(headerEnd + 4);
    if (raw.size() > limits.maxBody + (head.chunked ? 4096 : 0)) {
        failure = "answer too large";
        return false;
    }
    answer.clear();
    if (head.chunked) {
        size_t pos = 0;
        // For "5", CRLF, "hello", CRLF, "0", CRLF: the first line break is at 1, the data starts
        // at 3, and pos moves to 3 + 5 + 2 = 10, where size 0 ends the loop.
        for (;;) {
            size_t eol = raw.find("\r\n", pos);
            if (eol == std::string::npos) {
                failure = "answer cut short";
                return false;
            }
            unsigned long size = std::strtoul(raw.substr(pos, eol - pos).c_str(), nullptr, 16);
            pos = eol + 2;
            if (size == 0) break;
            // pos is at most raw.size(), so the subtraction cannot wrap, and once size is bounded
            // by what is left the sum cannot either.
            if (size > raw.size() - pos || answer.size() + size > limits.maxBody) {
                failure = "answer cut short";
                return false;
            }
            answer.append(raw, pos, size);
            // If the line break after the chunk is missing at the end of the data, pos passes the
            // end and the next find fails, which reports the answer as cut short.
            pos += size + 2;
        }
        return true;
    }
    if (head.contentLength >= 0) {
        if (raw.size() < static_cast<size_t>(head.contentLength)) {
            failure = "answer cut short";
            return false;
        }
        // Bytes beyond the promised length are dropped.
        raw.resize(static_cast<size_t>(head.contentLength));
    }
    answer = std::move(raw);
    return true;
}

bool httpPost(std::string const& urlText, std::string const& contentType, std::string const& body,
              std::string& answer, std::string& failure, HttpLimits const& limits)
{
    Url url;
    if (!parseUrl(urlText, url)) {
        failure = "not an http or https URL";
        return false;
    }
    // The first request is not a redirect, so a limit of 5 allows 6 exchanges. Each hop sends the
    // same body again as a POST, whichever redirect status was given.
    for (int hop = 0; hop <= limits.maxRedirects; ++hop) {
        int status = 0;
        std::string location;
        if (!exchange(url, contentType, body, limits, status, location, answer, failure)) return false;
        if (status == 200) return true;
        if (status == 301 || status == 302 || status == 307 || status == 308) {
            Url next;
            // A location starting with a slash replaces only the path. Anything else must be a
            // full URL, so a missing location fails in parseUrl.
            if (!location.empty() && location[0] == '/') {
                next = url;
                next.path = location;
            } else if (!parseUrl(location, next)) {
                failure = "redirect to an unusable URL";
                return false;
            }
            if (next.tls != url.tls) {
                failure = "redirect to another scheme";
                return false;
            }
            url = next;
            continue;
        }
        failure = "HTTP status " + std::to_string(status);
        // Keeps the body of an error page from being taken for the result.
        answer.clear();
        return false;
    }
    failure = "too many redirects";
    return false;
}

} // namespace dsig
