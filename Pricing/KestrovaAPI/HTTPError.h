#pragma once

#include <string>

namespace KestrovaAPI {

// HTTPClient's failures once an answer came (a transport failure is a
// TransportError instead). description() is the user-facing text; it never holds
// the URL or a header.
//  - httpError: a status outside 200...299; `statusCode` and the body in `data`.
//  - decodingError: the body is not the JSON record asked for; `decodingMessage`
//    is the reader's description.
//  - invalidResponse: the answer is not an HTTP answer.
struct HTTPError
{
    enum class Code { httpError, decodingError, invalidResponse };

    Code code = Code::invalidResponse;
    long statusCode = 0;
    std::string data;
    std::string decodingMessage;

    static HTTPError httpError(long statusCode, std::string data);
    static HTTPError decodingError(std::string message);
    static HTTPError invalidResponse();

    std::string description() const;
};

} // namespace KestrovaAPI
