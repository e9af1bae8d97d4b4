/*
 * Hashes the given bytes into a 20-byte SHA-1 digest with OpenSSL's one-shot SHA1 call.
 */
#include "platform/net/SHA1.h"

#include <openssl/sha.h>

namespace net {

TSHA1Digest SHA1(std::string_view AData) {
  TSHA1Digest digest{};
  ::SHA1(reinterpret_cast<const unsigned char*>(AData.data()), AData.size(), digest.data());
  return digest;
}

}  // namespace net
