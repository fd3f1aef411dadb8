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

// True with the body of a 200 answer; otherwise false with a reason in `failure`.
bool httpPost(std::string const& url, std::string const& contentType, std::string const& body,
              std::string& answer, std::string& failure, HttpLimits const& limits = HttpLimits());

} // namespace dsig
