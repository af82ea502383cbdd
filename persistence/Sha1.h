#pragma once
// SHA-1 of UTF-8 text as 40 lowercase hex digits: the digest the player file's integrity rows use.
#include <string>
#include <string_view>

namespace df {

class Sha1 {
 public:
  /// Digest of the bytes of `utf8`, two lowercase hex digits per byte in digest order.
  std::string Hex(std::string_view utf8) const;
};

}  // namespace df
