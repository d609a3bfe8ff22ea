#pragma once
// The dealer's distribution profile, "Distribution.dst": the product's and the
// dealer's names, up to five trading sites with alternate lines, the chart-data
// server, registration and payment links, and two title pictures.
//
// File layout: the profile record (at most 8192 bytes), then for the software
// title and then the company title picture a signed 32-bit little-endian
// length and that many bytes of the picture (none when the length is 0 or
// less). No magic number, version or checksum; text is GBK.
#include <cstdint>
#include <string>
#include <string_view>

#include "Public/UCappedRead.h"
#include "Public/USerializer.h"

// The picture formats a profile names by class name.
enum class TImageFormat : uint8_t { None, Gif, Jpeg, Bitmap };

// "TGIFImage", "TJPEGImage", "TBitmap", compared without regard to case;
// None for anything else.
TImageFormat ImageFormatOfClassName(std::string_view className);
std::string_view ImageClassName(TImageFormat format);  // "" for None
std::string_view ImageFormatName(TImageFormat format);  // "none", "GIF", "JPEG", "BMP"
// The format the bytes start like; None when they match none of the three.
TImageFormat SniffImageFormat(std::string_view bytes);

// A picture as this layer keeps it: the encoded bytes and their format. The
// windows decode it.
struct TDistImage {
  TImageFormat Format = TImageFormat::None;
  std::string Bytes;
  bool Empty() const { return Bytes.empty(); }
};

// One trading site: site n of the profile.
struct TTradeSite {
  int Index = 0;  // 1 to 5
  std::string Name;   // empty: not listed in the log-in window's server list
  std::string Host;   // main line; empty: the site does not exist
  std::string HostB;  // alternate line
  int32_t TradePort = 0;
  int32_t TickPort = 0;
  // Line 1 is the main address; any other line the alternate one.
  const std::string& HostFor(int line) const { return line == 1 ? Host : HostB; }
};

// What a payment action asks the main window to do.
enum class TPayActionKind : uint8_t {
  None,        // nothing
  FundDialog,  // the terminal's own fund-transfer dialog on Target
  OpenUrl,     // Target through OpenUrl
  ShellOpen,   // Target handed to the desktop unchanged
};
struct TPayAction {
  TPayActionKind Kind = TPayActionKind::None;
  std::string Target;
};

// How LoadFromFile ended. Whatever was read before a failure is kept.
enum class TDstLoadResult : uint8_t {
  Complete,
  CannotOpen,     // the file is missing or unreadable
  BadRecord,      // the profile record does not parse: properties read so far, no pictures
  Truncated,      // the file ends inside a length field or a picture
  ImageTooLarge,  // a picture length above kMaxDistImageSize
  FileTooLarge,   // the file is above file_cap::kProfile: not read
};

class TSoftDistribution : public TRecord<TSoftDistribution, TCollectionItemEx> {
 public:
  static constexpr size_t kMaxRecordSize = 8192;
  static constexpr int32_t kMaxDistImageSize = static_cast<int32_t>(file_cap::kProfilePicture);

  static const TPropertyTable& PropertyTable();

  std::string AdminUpdateFile;
  std::string ClientUpdateFile;
  std::string CompanyName;
  std::string CompHomepage;   // home-page link of the log-in window
  std::string CompShortName;  // About box; replaces "<CompShortName>" in the statement
  int32_t CustPayType = 0;    // first payment action
  std::string CustPayUrl;
  std::string DataHost;   // chart-data server, main line
  std::string DataHost2;  // chart-data server, alternate line
  int32_t DataPort = 0;   // both lines
  int32_t DataPort2 = 0;
  std::string ImgCompTitleClassName;
  std::string ImgSoftTitleClassName;
  std::string ManageUpdateFile;
  std::string SoftHelpUrl;
  std::string SoftName;       // product display name
  std::string SoftStatement;  // rich text of the About box
  int32_t TickHPort = 0, TickHPort2 = 0, TickHPort3 = 0, TickHPort4 = 0, TickHPort5 = 0;
  int32_t TickPort = 0, TickPort2 = 0, TickPort3 = 0, TickPort4 = 0, TickPort5 = 0;
  std::string TradeHost, TradeHost2, TradeHost3, TradeHost4, TradeHost5;
  std::string TradeHostB, TradeHost2B, TradeHost3B;
  std::string TradeHost4B;  // also the mode of the second payment action
  std::string TradeHost5B;  // also the target of the second payment action
  std::string TradeHostName, TradeHostName2, TradeHostName3, TradeHostName4, TradeHostName5;
  int32_t TradePort = 0, TradePort2 = 0, TradePort3 = 0, TradePort4 = 0, TradePort5 = 0;
  std::string UpdateHost;
  int32_t UpdatePort = 0;
  int32_t UserRegType = 0;  // 1 web page, 2 no registration, else the terminal's dialog
  std::string UserRegUrl;

  TDistImage SoftTitleImage;  // held; no window shows it
  TDistImage CompTitleImage;  // the About box's picture

  // Loads the profile and both pictures; everything is reset first. Every
  // result but Complete writes a log line and, with `error`, a text.
  TDstLoadResult LoadFromFile(const std::string& fileName, std::string* error = nullptr);
  // The same over the bytes of a file.
  TDstLoadResult LoadFromBytes(std::string_view bytes, std::string* error = nullptr);
  // The file's bytes: the record, then both pictures with their lengths.
  // False when the record is longer than kMaxRecordSize.
  bool SaveToBytes(std::string& bytes, std::string* error = nullptr) const;

  // Site n (1 to 5).
  TTradeSite Site(int n) const;
  // The chart-data server for a network line (1 main, else alternate), on DataPort.
  const std::string& DataHostFor(int line) const { return line == 1 ? DataHost : DataHost2; }

  // SoftStatement with every "<CompShortName>", in any case, replaced.
  std::string Statement() const;

  // The two payment actions of the main window, for the given account number.
  TPayAction FirstPayAction(const std::string& account) const;
  bool SecondPayActionVisible() const { return !TradeHost5B.empty(); }
  TPayAction SecondPayAction(const std::string& account) const;

 private:
  void Reset();
};
