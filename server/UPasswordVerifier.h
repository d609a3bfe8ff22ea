#pragma once
// What the dealer keeps of a password: never the digest a client logs in
// with, only a salted, slow hash of it (PBKDF2-HMAC-SHA256), so that a copy
// of the database does not let anyone log in.
#include <cstdint>
#include <string>
#include <string_view>

// Iterations of a new verifier; an older one with fewer is renewed at its
// account's next log-in.
inline constexpr int32_t kVerifierIterations = 100000;

class TPasswordVerifier {
 public:
  // A verifier of `digest` with a fresh random salt; false when no random
  // bytes could be had.
  static bool Make(std::string_view digest, TPasswordVerifier& verifier,
                   int32_t iterations = kVerifierIterations);
  // Reads the stored text; false when it is malformed.
  static bool Parse(std::string_view text, TPasswordVerifier& verifier);

  // Whether `digest` is the one this verifier was made of (hexadecimal
  // digests compare without regard to case).
  bool Matches(std::string_view digest) const;
  // "pbkdf2-sha256$<iterations>$<salt, hex>$<hash, hex>"
  std::string Text() const;
  int32_t Iterations() const { return iterations_; }
  bool Empty() const { return hash_.empty(); }

 private:
  int32_t iterations_ = 0;
  std::string salt_, hash_;  // raw bytes
};

// Whether two digests are the same, without regard to case, in a time that
// does not depend on where they differ.
bool SameDigest(std::string_view a, std::string_view b);
