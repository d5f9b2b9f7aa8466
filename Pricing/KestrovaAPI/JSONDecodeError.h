#pragma once

#include <stdexcept>
#include <string>

namespace KestrovaAPI {

// Thrown by the JSON readers of response records when a member is missing, null
// where required, or of the wrong JSON type. Caught by HTTPClient, which turns it
// into HTTPError::Code::decodingError; it never leaves the module.
class JSONDecodeError : public std::runtime_error
{
public:
    explicit JSONDecodeError(const std::string &message)
        : std::runtime_error(message)
    {
    }
};

} // namespace KestrovaAPI
