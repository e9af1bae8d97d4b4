#pragma once
// SHA-1 digests, as the WebSocket opening handshake needs them (over OpenSSL's libcrypto).
#include <array>
#include <cstdint>
#include <string_view>

namespace net {

using TSHA1Digest = std::array<uint8_t, 20>;

TSHA1Digest SHA1(std::string_view AData);

}  // namespace net
