#include "hardware_q7/doorservice/services/verification/OnlineVerification.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace Q7 {

std::string md5Hex(Bytes bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_md5(), nullptr) != 1)
        throw std::runtime_error{"MD5 is not available"};
    constexpr std::string_view digits = "0123456789abcdef";
    std::string hex;
    for (unsigned int at = 0; at < size; ++at)
        hex.append({digits[digest[at] >> 4], digits[digest[at] & 0x0F]});
    return hex;
}

} // namespace Q7
