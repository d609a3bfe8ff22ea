#pragma once
// The one text codec. In memory every string is UTF-8; at byte boundaries
// (records, INI and language files, the log, wire payloads) text is CP936 (GBK).
#include <string>
#include <string_view>

// True when every byte is below 0x80: the same text in UTF-8 and GBK.
bool IsAsciiText(std::string_view text);

// Decoding never fails: a byte sequence that is not GBK becomes U+FFFD.
std::string GbkToUtf8(std::string_view gbk);
// Encoding never fails: a character GBK cannot hold (or invalid UTF-8) becomes "?".
std::string Utf8ToGbk(std::string_view utf8);

// Decodes the bytes of a Windows code page (874, 932, 936, 949, 950, 1250 to
// 1258); any other code page is read as GBK. Never fails, as GbkToUtf8.
std::string CodePageToUtf8(int codePage, std::string_view bytes);

// True when the text is valid UTF-8 and GBK holds every character of it.
bool IsGbkText(std::string_view utf8);

// UTF-16LE bytes for wide strings; invalid input is replaced the same way.
std::string Utf8ToUtf16Le(std::string_view utf8);
std::string Utf16LeToUtf8(std::string_view utf16le);
