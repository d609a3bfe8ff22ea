/*
 * MD5 through OpenSSL's EVP digest, written as lowercase hex, and a password digest built on it.
 */
#include "Public/UHashing.h"

#include <openssl/evp.h>

#include "Public/UStrings.h"
#include "Public/UTextCodec.h"

std::string Md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_md5(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < len; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 15];
  }
  return out;
}

std::string HashPassword(std::string_view text) {
  // E.g. " abc " becomes "ABC", then GBK bytes, then MD5; the first 16 of the 32 hex digits are
  // kept.
  return Md5Hex(Utf8ToGbk(UpperCase(Trim(text)))).substr(0, 16);
}
