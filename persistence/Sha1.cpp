/*
 * Hashes the text with OpenSSL's one-shot digest call and spells the result in hex.
 */
#include "persistence/Sha1.h"

#include <openssl/evp.h>

#include "persistence/DBException.h"

namespace df {

std::string Sha1::Hex(std::string_view utf8) const {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(utf8.data(), utf8.size(), digest, &length, EVP_sha1(), nullptr) != 1)
    throw DBException("DB: SHA-1 failed", 1);
  static const char kHex[] = "0123456789abcdef";
  std::string out(static_cast<size_t>(length) * 2, '0');
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: byte 0x4f gives 4, then 15, written as 4f.
    out[2 * i] = kHex[digest[i] >> 4];
    out[2 * i + 1] = kHex[digest[i] & 15];
  }
  return out;
}

}  // namespace df
