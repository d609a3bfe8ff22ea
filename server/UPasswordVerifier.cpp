/*
 * Makes, stores and checks salted PBKDF2-HMAC-SHA256 verifiers of a client's password digest. Make
 * draws a fresh salt and derives the hash, and Text writes the result as scheme, iterations, hex
 * salt and hex hash joined by '$'. Parse reads that text back with strict checks on every part.
 * Matches derives again from a presented digest and compares in constant time. Derive upper-cases
 * the digest first, so verifiers made and checked with different letter case still agree.
 */
#include "server/UPasswordVerifier.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <charconv>

#include "Public/UStrings.h"

namespace {
constexpr std::string_view kScheme = "pbkdf2-sha256";
// The hash length is 32 bytes, the size of a SHA-256 output.
constexpr size_t kSaltBytes = 16, kHashBytes = 32;
// A stored count beyond this is damage, not a setting: it would stall the
// dealer at every log-in.
constexpr int32_t kMaxIterations = 10'000'000;

bool Derive(std::string_view digest, const std::string& salt, int32_t iterations,
            std::string& hash) {
  // Hexadecimal digests compare without regard to case.
  const std::string input = UpperCase(digest);
  // The derived key length comes from the size of `hash`, so every hash has kHashBytes.
  hash.assign(kHashBytes, '\0');
  return PKCS5_PBKDF2_HMAC(input.data(), static_cast<int>(input.size()),
                           reinterpret_cast<const unsigned char*>(salt.data()),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(),
                           static_cast<int>(hash.size()),
                           reinterpret_cast<unsigned char*>(hash.data())) == 1;
}

// Writes lowercase hex. from_chars in base 16 reads either case, so Parse accepts it back.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

bool FromHex(std::string_view hex, size_t bytes, std::string& out) {
  if (hex.size() != bytes * 2) return false;
  out.assign(bytes, '\0');
  for (size_t i = 0; i < bytes; ++i) {
    unsigned value = 0;
    auto [end, ec] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, value, 16);
    // The end check rejects a pair that is not fully hex. For example, "ag" parses only 'a' and
    // fails.
    if (ec != std::errc() || end != hex.data() + 2 * i + 2) return false;
    out[i] = static_cast<char>(value);
  }
  return true;
}
}  // namespace

bool TPasswordVerifier::Make(std::string_view digest, TPasswordVerifier& verifier,
                             int32_t iterations) {
  TPasswordVerifier v;
  v.iterations_ = iterations;
  v.salt_.assign(kSaltBytes, '\0');
  // On failure `verifier` is untouched, because it is assigned only at the end.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(v.salt_.data()), kSaltBytes) != 1 ||
      !Derive(digest, v.salt_, iterations, v.hash_))
    return false;
  verifier = std::move(v);
  return true;
}

bool TPasswordVerifier::Parse(std::string_view text, TPasswordVerifier& verifier) {
  // scheme $ iterations $ salt $ hash
  std::string_view parts[4];
  for (size_t i = 0; i < 4; ++i) {
    // The first three parts end at a '$' and the fourth takes the rest. A hash containing '$'
    // therefore fails FromHex for its length.
    const size_t end = i < 3 ? text.find('$') : text.size();
    if (end == std::string_view::npos) return false;
    parts[i] = text.substr(0, end);
    text.remove_prefix(i < 3 ? end + 1 : end);
  }
  TPasswordVerifier v;
  auto [end, ec] =
      std::from_chars(parts[1].data(), parts[1].data() + parts[1].size(), v.iterations_);
  // Iterations must be a whole decimal number in 1..kMaxIterations. The salt and hash must decode
  // to exactly 16 and 32 bytes.
  if (parts[0] != kScheme || ec != std::errc() || end != parts[1].data() + parts[1].size() ||
      v.iterations_ < 1 || v.iterations_ > kMaxIterations ||
      !FromHex(parts[2], kSaltBytes, v.salt_) || !FromHex(parts[3], kHashBytes, v.hash_))
    return false;
  verifier = std::move(v);
  return true;
}

bool TPasswordVerifier::Matches(std::string_view digest) const {
  std::string hash;
  // An empty verifier or digest never matches. Both hashes hold kHashBytes, so the compare covers
  // them fully.
  return !hash_.empty() && !digest.empty() && Derive(digest, salt_, iterations_, hash) &&
         CRYPTO_memcmp(hash.data(), hash_.data(), hash.size()) == 0;
}

std::string TPasswordVerifier::Text() const {
  return std::string(kScheme) + "$" + std::to_string(iterations_) + "$" + Hex(salt_) + "$" +
         Hex(hash_);
}

bool SameDigest(std::string_view a, std::string_view b) {
  const std::string x = UpperCase(a), y = UpperCase(b);
  // Digests of different lengths return at once. Only where equal-length digests differ is kept
  // out of the timing.
  return x.size() == y.size() && CRYPTO_memcmp(x.data(), y.data(), x.size()) == 0;
}
