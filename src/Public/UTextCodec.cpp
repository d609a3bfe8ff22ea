/*
 * Converts text through iconv between UTF-8 and GBK, other Windows code pages and UTF-16LE. Each
 * public function keeps a thread_local Converter for its direction, created on that thread's first
 * call. Converter::Run resets the state, converts, and doubles the output buffer when it runs out
 * of room. On an invalid or truncated input unit, Run steps over it with the caller's skip
 * function and writes the caller's replacement. Input that is pure ASCII skips iconv in the GBK
 * paths.
 */
#include "Public/UTextCodec.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

bool IsAsciiText(std::string_view s) {
  size_t i = 0;
  // Tests eight bytes at once, with the mask holding the top bit of each byte; memcpy avoids an
  // unaligned read. The bytes left over are tested one at a time.
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, s.data() + i, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; i < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

namespace {

// One converter per direction and thread; iconv_open is far too slow per call.
class Converter {
 public:
  // A failed iconv_open throws, so the first call of the owning function on a thread throws too.
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts, replacing an unconvertible input unit (of `skip` bytes, at
  // least one) by `replacement`.
  template <class SkipFn>
  std::string Run(std::string_view in, std::string_view replacement, SkipFn skip) {
    std::string out;
    // Starts with twice the input plus some slack; E2BIG grows it.
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    size_t used = 0;
    // Resets the shift state so nothing carries over from the previous call.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    while (srcLeft > 0) {
      char* dst = out.data() + used;
      size_t dstLeft = out.size() - used;
      size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      // iconv advanced dst, so the used count is recomputed from dstLeft after every call.
      used = out.size() - dstLeft;
      // Any result other than -1 means all input was consumed.
      if (rc != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      // EILSEQ or EINVAL (truncated sequence at the end): replace one unit.
      size_t n = skip(std::string_view(src, srcLeft));
      src += n;
      srcLeft -= n;
      // Makes room for the replacement at `used` before overwriting there in place.
      if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
      out.replace(used, replacement.size(), replacement);
      used += replacement.size();
      // Resets the state again so the bytes after the skipped unit decode from the initial state.
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
  }

 private:
  iconv_t cd_;
};

// The unit length is taken from the lead byte; a stray continuation byte or an invalid lead byte
// counts as one. Counting stops at the first non-continuation byte, so E4 41 gives 1 and the 'A'
// is still converted. s must be non-empty, which holds because Run only calls this while srcLeft >
// 0.
size_t Utf8UnitLength(std::string_view s) {
  auto c = static_cast<unsigned char>(s[0]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  if (n > s.size()) return s.size();
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return i;
  return n;
}

size_t SkipOneByte(std::string_view) { return 1; }
// An odd trailing byte is skipped alone.
size_t SkipUtf16Unit(std::string_view s) { return s.size() >= 2 ? 2 : s.size(); }

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  if (IsAsciiText(gbk)) return std::string(gbk);
  thread_local Converter conv("UTF-8", "CP936");
  return conv.Run(gbk, kReplacementUtf8, SkipOneByte);
}

std::string CodePageToUtf8(int codePage, std::string_view bytes) {
  // Code page 936 and every unlisted page go to GbkToUtf8.
  const bool known = codePage == 874 || codePage == 932 || codePage == 949 || codePage == 950 ||
                     (codePage >= 1250 && codePage <= 1258);
  if (!known || IsAsciiText(bytes)) return GbkToUtf8(bytes);
  // A handful of code pages at most, so one converter each is kept.
  thread_local std::map<int, std::unique_ptr<Converter>> converters;
  // The map entry is created empty on first use and filled below, then kept for the thread's
  // lifetime.
  auto& conv = converters[codePage];
  if (!conv) conv = std::make_unique<Converter>("UTF-8", ("CP" + std::to_string(codePage)).c_str());
  return conv->Run(bytes, kReplacementUtf8, SkipOneByte);
}

std::string Utf8ToGbk(std::string_view utf8) {
  if (IsAsciiText(utf8)) return std::string(utf8);
  thread_local Converter conv("CP936", "UTF-8");
  return conv.Run(utf8, "?", Utf8UnitLength);
}

std::string Utf8ToUtf16Le(std::string_view utf8) {
  thread_local Converter conv("UTF-16LE", "UTF-8");
  // The replacement is '?' as a single two-byte UTF-16LE unit.
  return conv.Run(utf8, std::string_view("?\0", 2), Utf8UnitLength);
}

std::string Utf16LeToUtf8(std::string_view utf16le) {
  thread_local Converter conv("UTF-8", "UTF-16LE");
  return conv.Run(utf16le, kReplacementUtf8, SkipUtf16Unit);
}

// A character that GBK cannot hold, or invalid UTF-8, comes back as '?' or U+FFFD, so the round
// trip no longer matches the input.
bool IsGbkText(std::string_view utf8) { return GbkToUtf8(Utf8ToGbk(utf8)) == utf8; }
