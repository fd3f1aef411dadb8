// One HTTP or HTTPS POST with limits: a time-out on every wait, a cap on the answer's size, the
// status checked, and redirects followed only within the same scheme.
#pragma once

#include <string>

namespace dsig {

struct HttpLimits {
    int timeoutMs = 30000;
    size_t maxBody = 1 << 20;
    int maxRedirects = 5;
};

// Reads a whole answer as received: status, redirect location and body (chunked or not), within
// the limits. False with a reason when it is not a usable HTTP answer.
bool parseHttpAnswer(std::string const& data, HttpLimits const& limits, int& status, std::string& location,
                     std::string& answer, std::string& failure);

// True with the body of a 200 answer; otherwise false with a reason in `failure`.
bool httpPost(std::string const& url, std::string const& contentType, std::string const& body,
              std::string& answer, std::string& failure, HttpLimits const& limits = HttpLimits());

} // namespace dsig
