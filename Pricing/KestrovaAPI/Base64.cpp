/*
 * Encodes bytes as standard Base64 through OpenSSL's EVP_EncodeBlock.
 */
#include "KestrovaAPI/Base64.h"

#include <openssl/evp.h>

#include <vector>

namespace KestrovaAPI {

std::string base64Encoded(std::string_view bytes)
{
    if (bytes.empty())
        return {};
    // Four characters per started group of three bytes, plus the NUL EVP_EncodeBlock writes: 5
    // bytes need 4*((5+2)/3)+1 = 9.
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int written = EVP_EncodeBlock(
        out.data(), reinterpret_cast<const unsigned char *>(bytes.data()), static_cast<int>(bytes.size()));
    return std::string(reinterpret_cast<const char *>(out.data()), static_cast<std::size_t>(written));
}

} // namespace KestrovaAPI
