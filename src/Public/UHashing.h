#pragma once
// Digests: MD5 and the password digest the servers expect.
#include <string>
#include <string_view>

// Trim, upper-case, MD5 of the GBK bytes, first 16 lowercase hex digits.
std::string HashPassword(std::string_view text);
std::string Md5Hex(std::string_view bytes);  // 32 lowercase hex digits
