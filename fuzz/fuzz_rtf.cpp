// Feeds arbitrary bytes to the rich-text reader and writes what it read as
// HTML; the reader must never read outside the input or nest without bound.
#include <cstdint>
#include <string>
#include <string_view>

#include "Public/URtfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TRtfDocument doc;
  std::string error;
  if (ReadRtf(std::string_view(reinterpret_cast<const char*>(data), size), doc, &error)) {
    std::string html = RtfDocumentToHtml(doc);
    if (doc.Paragraphs.empty()) __builtin_trap();  // a document always has a paragraph
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
