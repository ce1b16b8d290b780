#pragma once

#include <cstdint>
#include <string>

namespace Q7 {

// One person that the list server lets pass. Texts are GBK, as the server sent them.
struct UserInfo {
    std::int32_t userId = 0;
    std::string userName;
    std::string certSn; // the certificate number made up to 18 characters; empty when the server sent none
    std::string cid;    // the card or ID number
};

} // namespace Q7
