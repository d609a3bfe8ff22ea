/*
 * Reads and writes the dealer's distribution profile. LoadFromFile reads the file up to its size
 * cap and hands the bytes to LoadFromBytes. LoadFromBytes resets every property and picture,
 * parses the serialized record, then reads two length-prefixed pictures: the software title first
 * and the company title second. SaveToBytes writes the same layout in the same order. Each
 * picture's format comes from a class name stored in the record, looked up in a small table that
 * the name helpers share. The other methods derive views from the loaded properties: a trading
 * site by number, the About statement with the short company name filled in, and the two payment
 * actions.
 */
#include "Public/USoftDistribution.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "Public/ULog.h"
#include "Public/UStrings.h"

namespace {

// Ties each format to the class name a profile stores and to a display name. The three lookups
// below scan these rows in order, so a format without a row maps to None, "" or "none".
struct TImageClass {
  TImageFormat Format;
  std::string_view ClassName;
  std::string_view FormatName;
};
constexpr TImageClass kImageClasses[] = {
    {TImageFormat::Gif, "TGIFImage", "GIF"},
    {TImageFormat::Jpeg, "TJPEGImage", "JPEG"},
    {TImageFormat::Bitmap, "TBitmap", "BMP"},
};

// Every occurrence of `what` in `text` replaced by `by`, in one pass, so a
// replacement that contains `what` is left alone. `ignoreCase` folds ASCII
// letters, which keeps byte offsets of UTF-8 text.
std::string ReplaceAll(const std::string& text, std::string_view what, std::string_view by,
                       bool ignoreCase) {
  // Upper-casing is used only for finding matches; the pieces come from the original text, so
  // unmatched text keeps its case. UpperCase changes only ASCII letters, so offsets in upperText
  // equal offsets in text. Example: ReplaceAll("a<x>b<X>", "<x>", "1", true) matches at 1 and 5
  // and gives "a1b1".
  const std::string upperText = ignoreCase ? UpperCase(text) : text;
  const std::string upperWhat = ignoreCase ? UpperCase(what) : std::string(what);
  std::string out;
  size_t from = 0;
  for (size_t at = upperText.find(upperWhat); at != std::string::npos;
       at = upperText.find(upperWhat, from)) {
    out.append(text, from, at - from);
    out += by;
    // The search resumes in the input after the match, never in `out`, which is why a `by` that
    // contains `what` is not replaced again.
    from = at + what.size();
  }
  out.append(text, from);
  return out;
}

// The account number put in place of every "%s" of a payment address.
std::string WithAccount(const std::string& url, const std::string& account) {
  // Matching is case-sensitive, so "%S" stays. Example: "pay?acct=%s" with account "ab12" becomes
  // "pay?acct=AB12".
  return ReplaceAll(url, "%s", UpperCase(account), false);
}

// Builds the value with p[3] as the highest byte: bytes 10 00 00 00 give 16, and a set top bit in
// p[3] gives a negative value. The caller must have four bytes at p.
int32_t LoadLE32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return static_cast<int32_t>(v);
}

// Appends the low byte first, which is the inverse of LoadLE32; -1 becomes four 0xFF bytes.
void StoreLE32(std::string& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

// Compares with SameText, so "tbitmap" also gives Bitmap.
TImageFormat ImageFormatOfClassName(std::string_view className) {
  for (const auto& c : kImageClasses)
    if (SameText(c.ClassName, className)) return c.Format;
  return TImageFormat::None;
}

std::string_view ImageClassName(TImageFormat format) {
  for (const auto& c : kImageClasses)
    if (c.Format == format) return c.ClassName;
  return {};
}

std::string_view ImageFormatName(TImageFormat format) {
  for (const auto& c : kImageClasses)
    if (c.Format == format) return c.FormatName;
  return "none";
}

// Only the leading signature bytes are checked, not the rest of the picture, so any bytes starting
// with "BM" count as Bitmap. Input shorter than a signature matches nothing and gives None.
TImageFormat SniffImageFormat(std::string_view bytes) {
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return TImageFormat::Gif;
  if (bytes.starts_with("\xFF\xD8\xFF")) return TImageFormat::Jpeg;
  if (bytes.starts_with("BM")) return TImageFormat::Bitmap;
  return TImageFormat::None;
}

// Built once, on the first call, as a function-local static and shared afterwards. The builder is
// handed the base class's table, so inherited properties come along. Each Add binds a member to
// the name it is published under. The pictures are not listed here.
const TPropertyTable& TSoftDistribution::PropertyTable() {
  using T = TSoftDistribution;
  static const TPropertyTable table =
      TPropertyTableBuilder<T>("TSoftDistribution", &TCollectionItemEx::PropertyTable())
          .Add<&T::AdminUpdateFile>("AdminUpdateFile")
          .Add<&T::ClientUpdateFile>("ClientUpdateFile")
          .Add<&T::CompanyName>("CompanyName")
          .Add<&T::CompHomepage>("CompHomepage")
          .Add<&T::CompShortName>("CompShortName")
          .Add<&T::CustPayType>("CustPayType")
          .Add<&T::CustPayUrl>("CustPayUrl")
          .Add<&T::DataHost>("DataHost")
          .Add<&T::DataHost2>("DataHost2")
          .Add<&T::DataPort>("DataPort")
          .Add<&T::DataPort2>("DataPort2")
          .Add<&T::ImgCompTitleClassName>("ImgCompTitleClassName")
          .Add<&T::ImgSoftTitleClassName>("ImgSoftTitleClassName")
          .Add<&T::ManageUpdateFile>("ManageUpdateFile")
          .Add<&T::SoftHelpUrl>("SoftHelpUrl")
          .Add<&T::SoftName>("SoftName")
          .Add<&T::SoftStatement>("SoftStatement")
          .Add<&T::TickHPort>("TickHPort")
          .Add<&T::TickHPort2>("TickHPort2")
          .Add<&T::TickHPort3>("TickHPort3")
          .Add<&T::TickHPort4>("TickHPort4")
          .Add<&T::TickHPort5>("TickHPort5")
          .Add<&T::TickPort>("TickPort")
          .Add<&T::TickPort2>("TickPort2")
          .Add<&T::TickPort3>("TickPort3")
          .Add<&T::TickPort4>("TickPort4")
          .Add<&T::TickPort5>("TickPort5")
          .Add<&T::TradeHost>("TradeHost")
          .Add<&T::TradeHost2>("TradeHost2")
          .Add<&T::TradeHost2B>("TradeHost2B")
          .Add<&T::TradeHost3>("TradeHost3")
          .Add<&T::TradeHost3B>("TradeHost3B")
          .Add<&T::TradeHost4>("TradeHost4")
          .Add<&T::TradeHost4B>("TradeHost4B")
          .Add<&T::TradeHost5>("TradeHost5")
          .Add<&T::TradeHost5B>("TradeHost5B")
          .Add<&T::TradeHostB>("TradeHostB")
          .Add<&T::TradeHostName>("TradeHostName")
          .Add<&T::TradeHostName2>("TradeHostName2")
          .Add<&T::TradeHostName3>("TradeHostName3")
          .Add<&T::TradeHostName4>("TradeHostName4")
          .Add<&T::TradeHostName5>("TradeHostName5")
          .Add<&T::TradePort>("TradePort")
          .Add<&T::TradePort2>("TradePort2")
          .Add<&T::TradePort3>("TradePort3")
          .Add<&T::TradePort4>("TradePort4")
          .Add<&T::TradePort5>("TradePort5")
          .Add<&T::UpdateHost>("UpdateHost")
          .Add<&T::UpdatePort>("UpdatePort")
          .Add<&T::UserRegType>("UserRegType")
          .Add<&T::UserRegUrl>("UserRegUrl")
          .Build();
  return table;
}

// Copies the properties from a default-constructed object. The two pictures are not in the
// property table, so they are cleared separately.
void TSoftDistribution::Reset() {
  const TSoftDistribution blank;
  AssignExcept(&blank, {});
  SoftTitleImage = {};
  CompTitleImage = {};
}

// Any failed read resets the profile first, so no values from an earlier load remain. TooLarge
// maps to FileTooLarge; every other failed read maps to CannotOpen.
TDstLoadResult TSoftDistribution::LoadFromFile(const std::string& fileName, std::string* error) {
  std::string bytes, why;
  const TCappedRead read = ReadFileCapped(fileName, file_cap::kProfile, bytes, &why);
  if (read != TCappedRead::Read) {
    Reset();
    if (read == TCappedRead::Missing) Log("TSoftDistribution.LoadFromFile " + why);
    if (error) *error = why;
    return read == TCappedRead::TooLarge ? TDstLoadResult::FileTooLarge
                                         : TDstLoadResult::CannotOpen;
  }
  return LoadFromBytes(bytes, error);
}

TDstLoadResult TSoftDistribution::LoadFromBytes(std::string_view bytes, std::string* error) {
  // Reset comes first. When a later step fails, whatever was parsed or loaded before it is kept,
  // and everything else stays at its default.
  Reset();
  // Every failure below goes through here. It logs with the "LoadFromFile" prefix even when
  // LoadFromBytes is called directly, and copies the same prefixed text to `error`.
  auto fail = [&](TDstLoadResult result, const std::string& why) {
    const std::string text = "TSoftDistribution.LoadFromFile " + why;
    Log(text);
    if (error) *error = text;
    return result;
  };

  size_t used = 0;
  // The record parse may look at no more than kMaxRecordSize bytes. The pictures are read starting
  // at offset `used`.
  const size_t recordBytes = std::min(bytes.size(), kMaxRecordSize);
  if (!ReadObjectFromBuf(reinterpret_cast<const uint8_t*>(bytes.data()), recordBytes, used))
    return fail(TDstLoadResult::BadRecord, "profile record damaged");

  size_t pos = used;
  // References let one loop fill both pictures in file order: the software title, then the company
  // title. Swapping the rows would swap the pictures read from the file.
  struct {
    const char* What;
    const std::string& ClassName;
    TDistImage& Image;
  } images[] = {{"software title picture", ImgSoftTitleClassName, SoftTitleImage},
                {"company title picture", ImgCompTitleClassName, CompTitleImage}};
  for (auto& [what, className, image] : images) {
    // Fewer than four bytes left, including none, after the record or after the first picture ends
    // the load as Truncated.
    if (bytes.size() - pos < 4)
      return fail(TDstLoadResult::Truncated, std::string("file ends before the length of the ") + what);
    const int32_t length = LoadLE32(bytes.data() + pos);
    pos += 4;
    // A zero or negative length means no picture follows. Only the length field is passed over,
    // and the picture stays empty after the reset.
    if (length <= 0) continue;
    // This is checked before the remaining-bytes test, so a huge length is reported as
    // ImageTooLarge rather than Truncated.
    if (length > kMaxDistImageSize)
      return fail(TDstLoadResult::ImageTooLarge,
                  std::string(what) + " length " + std::to_string(length) + " above the limit");
    if (bytes.size() - pos < static_cast<size_t>(length))
      return fail(TDstLoadResult::Truncated, std::string("file ends inside the ") + what);
    // The format comes from the record's class name, not from the bytes. Example: the class
    // "TPngImage" gives None, so its bytes are logged as skipped, but pos still moves past them so
    // the next picture is found.
    const TImageFormat format = ImageFormatOfClassName(className);
    if (format == TImageFormat::None) {
      LogFmt("TSoftDistribution.LoadFromFile %s of unknown class \"%s\": %d bytes skipped", what,
             className.c_str(), length);
    } else {
      image.Format = format;
      image.Bytes.assign(bytes.substr(pos, static_cast<size_t>(length)));
    }
    pos += static_cast<size_t>(length);
  }
  return TDstLoadResult::Complete;
}

// Mirrors LoadFromBytes: the record bytes, then the length and bytes of the software title
// picture, then those of the company title picture.
bool TSoftDistribution::SaveToBytes(std::string& bytes, std::string* error) const {
  // The record is written into a buffer of kMaxRecordSize zero bytes, so a longer record fails;
  // the buffer is then cut to the length actually written.
  std::string record(kMaxRecordSize, '\0');
  size_t length = 0;
  if (!WriteObjectToBuf(reinterpret_cast<uint8_t*>(record.data()), record.size(), length)) {
    if (error) *error = "the profile record is longer than 8192 bytes";
    return false;
  }
  record.resize(length);
  for (const TDistImage* image : {&SoftTitleImage, &CompTitleImage}) {
    // An empty picture is written with length 0, which LoadFromBytes reads back as no picture. The
    // format is not written, because loading derives it from the class-name properties, so those
    // must match the bytes.
    if (image->Bytes.size() > static_cast<size_t>(kMaxDistImageSize)) {
      if (error) *error = "a title picture is larger than " + ByteSizeText(kMaxDistImageSize);
      return false;
    }
    StoreLE32(record, static_cast<int32_t>(image->Bytes.size()));
    record += image->Bytes;
  }
  // `bytes` is assigned only on success; on failure the caller's bytes are left untouched.
  bytes = std::move(record);
  return true;
}

// Gathers one numbered group of properties into a struct; the properties without a suffix belong
// to site 1. Any n outside 1 to 5 gives a default TTradeSite with Index 0 and an empty Host. The
// TickHPort fields are not included.
TTradeSite TSoftDistribution::Site(int n) const {
  switch (n) {
    case 1: return {1, TradeHostName, TradeHost, TradeHostB, TradePort, TickPort};
    case 2: return {2, TradeHostName2, TradeHost2, TradeHost2B, TradePort2, TickPort2};
    case 3: return {3, TradeHostName3, TradeHost3, TradeHost3B, TradePort3, TickPort3};
    case 4: return {4, TradeHostName4, TradeHost4, TradeHost4B, TradePort4, TickPort4};
    case 5: return {5, TradeHostName5, TradeHost5, TradeHost5B, TradePort5, TickPort5};
    default: return {};
  }
}

std::string TSoftDistribution::Statement() const {
  // The match ignores case, so "<compshortname>" is also replaced.
  return ReplaceAll(SoftStatement, "<CompShortName>", CompShortName, true);
}

TPayAction TSoftDistribution::FirstPayAction(const std::string& account) const {
  // A CustPayType of 0 passes CustPayUrl unchanged to the fund dialog. A value of 1 opens the URL
  // with the account filled in. Any other value, such as 2 or -1, shell-opens the URL with the
  // account filled in.
  if (CustPayType == 0) return {TPayActionKind::FundDialog, CustPayUrl};
  const std::string target = WithAccount(CustPayUrl, account);
  return {CustPayType == 1 ? TPayActionKind::OpenUrl : TPayActionKind::ShellOpen, target};
}

TPayAction TSoftDistribution::SecondPayAction(const std::string& account) const {
  // TradeHost5B is the target and TradeHost4B the mode. An empty mode shell-opens the target
  // without account substitution, "0" passes it to the fund dialog, and "1" opens it as a URL with
  // the account filled in. Any other mode gives None, even though the action is visible.
  if (!SecondPayActionVisible()) return {};
  if (TradeHost4B.empty()) return {TPayActionKind::ShellOpen, TradeHost5B};
  if (TradeHost4B == "0") return {TPayActionKind::FundDialog, TradeHost5B};
  if (TradeHost4B == "1") return {TPayActionKind::OpenUrl, WithAccount(TradeHost5B, account)};
  return {};
}
