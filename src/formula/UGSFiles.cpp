// The engine's files: the raw-data file (its saved input) and the table of
// every series.
#include <cstdio>
#include <cstring>

#include "Public/UFiles.h"
#include "Public/UStrings.h"
#include "Public/UCappedRead.h"
#include "Public/UTextCodec.h"
#include "formula/UGS.h"

namespace {

// The file starts with these nine bytes, which ParseRawDataFile compares with SameText and
// SaveRawData writes as they stand.
constexpr char kMagic[] = "MORVALINE";
constexpr size_t kMagicSize = 9;
// Limits checked before anything is allocated: 4 << 20 = 4,194,304 bytes of formula text, 2000
// bytes of one name and 1000 series, with each series also held to kSeriesRoom values.
constexpr uint32_t kMaxTextBytes = 4u << 20;
constexpr uint32_t kMaxNameBytes = 2000;
constexpr uint32_t kMaxSeriesCount = 1000;

// The value's bytes go out in the machine's own byte order, the same order TReader reads back with
// memcpy.
void PutU32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
void PutDouble(std::string& out, double v) { out.append(reinterpret_cast<const char*>(&v), 8); }

// A bounds-checked reader over the file's bytes.
class TReader {
 public:
  explicit TReader(std::string_view bytes) : bytes_(bytes) {}
  size_t Remaining() const { return bytes_.size() - pos_; }
  bool U32(uint32_t& v) { return Raw(&v, 4); }
  bool Double(double& v) { return Raw(&v, 8); }
  bool Text(size_t n, std::string& out) {
    if (Remaining() < n) return false;
    out.assign(bytes_.substr(pos_, n));
    pos_ += n;
    return true;
  }
  // On a short read the position stays where it was and nothing is copied.
  bool Raw(void* dst, size_t n) {
    if (Remaining() < n) return false;
    if (n == 0) return true;  // dst may be null then
    std::memcpy(dst, bytes_.data() + pos_, n);
    pos_ += n;
    return true;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

}  // namespace

// Layout: magic, u32 text length, text, u32 series count, then for each series a u32 name length,
// the name, a u32 value count and the doubles, and finally an optional double for the previous
// close. `file` is reset first, so after a failure it may hold only what was read before the
// failure.
bool ParseRawDataFile(std::string_view bytes, TRawDataFile& file) {
  file = {};
  if (bytes.size() < kMagicSize || !SameText(bytes.substr(0, kMagicSize), kMagic)) return false;
  TReader r(bytes.substr(kMagicSize));
  uint32_t textBytes, count;
  if (!r.U32(textBytes) || textBytes > kMaxTextBytes || !r.Text(textBytes, file.Text)) return false;
  if (!r.U32(count) || count > kMaxSeriesCount) return false;
  for (uint32_t k = 0; k < count; ++k) {
    uint32_t nameBytes, values;
    std::string name;
    if (!r.U32(nameBytes) || nameBytes > kMaxNameBytes || !r.Text(nameBytes, name)) return false;
    // The remaining bytes are checked before the vector is sized (20000 values need 160000 bytes),
    // so the Raw read below cannot fail and its result is not tested.
    if (!r.U32(values) || values > static_cast<uint32_t>(kSeriesRoom) ||
        r.Remaining() < static_cast<size_t>(values) * 8)
      return false;
    std::vector<double> v(values);
    r.Raw(v.data(), static_cast<size_t>(values) * 8);
    file.Series.emplace_back(GbkToUtf8(name), std::move(v));
  }
  // A file that ends right after the series keeps the kUnsetPrevClose value from the reset.
  if (r.Remaining() >= 8) r.Double(file.PrevClose);
  // The text and the names are stored in GBK and converted here; a text that trims to nothing
  // rejects the whole file.
  file.Text = GbkToUtf8(file.Text);
  return !Trim(file.Text).empty();
}

// Writes the layout ParseRawDataFile reads, with the text and names converted to GBK; with no raw
// series nothing is written.
bool TGS::SaveRawData(const std::string& path) const {
  const auto& series = raw_->Items();
  if (series.empty()) return false;
  std::string out(kMagic, kMagicSize);
  std::string text = Utf8ToGbk(sourceText_);
  PutU32(out, static_cast<uint32_t>(text.size()));
  out += text;
  PutU32(out, static_cast<uint32_t>(series.size()));
  for (const auto& s : series) {
    std::string name = Utf8ToGbk(s->Name);
    PutU32(out, static_cast<uint32_t>(name.size()));
    out += name;
    PutU32(out, static_cast<uint32_t>(s->Count()));
    for (double v : s->Values) PutDouble(out, v);
  }
  PutDouble(out, PrevClose);
  return WriteFileAtomic(path, out);
}

bool TGS::LoadRawData(const std::string& path) {
  std::string bytes;
  TRawDataFile file;
  // Reading and parsing both finish before anything is cleared, so a bad or oversized file leaves
  // the data and the program as they were.
  if (ReadFileCapped(path, file_cap::kRawData, bytes) != TCappedRead::Read ||
      !ParseRawDataFile(bytes, file))
    return false;
  // Loaded data replaces the chart's data for every engine that shares it.
  raw_->Clear();
  ClearData();
  for (const auto& [name, values] : file.Series)
    AddSeriesValues(name, values.data(), static_cast<int>(values.size()));
  PrevClose = file.PrevClose;
  // The data stays replaced even when CompileText fails.
  return CompileText(file.Text);
}

// Columns are raw series, then computed ones. Each name is cut to 40 bytes before conversion, and
// cells are 20 wide with 6 decimals.
bool TGS::ExportData(const std::string& path) {
  std::vector<const Tbian*> columns;
  for (const auto& s : raw_->Items()) columns.push_back(s.get());
  for (const Tbian* s : ComputedSeries()) columns.push_back(s);
  char cell[64];
  std::string header;
  std::snprintf(cell, sizeof cell, "%-6s|", Utf8ToGbk("序号").c_str());
  header += cell;
  for (const Tbian* s : columns) {
    std::snprintf(cell, sizeof cell, "%20s|", Utf8ToGbk(s->Name.substr(0, 40)).c_str());
    header += cell;
  }
  std::string out = header + "\r\n" + std::string(header.size(), '-') + "\r\n";
  const int length = DataLength();
  for (int i = 0; i < length; ++i) {
    std::snprintf(cell, sizeof cell, "%-6d|", i + 1);
    out += cell;
    for (const Tbian* s : columns) {
      // Bars past a shorter series' end print as 0.
      std::snprintf(cell, sizeof cell, "%20.6f|", i < s->Count() ? s->Values[i] : 0.0);
      out += cell;
    }
    out += "\r\n";
  }
  return WriteFileAtomic(path, out);
}
