/*
 * Turns problems with files of the application folder into texts for the user, each from a
 * resource string with a built-in default. ProfileProblemText maps a profile load result to a
 * reason, and RefusedFilesText joins the refused file names into one notice. ReadAgreement reads
 * confirm.rtf within its size cap and parses it as rich text. It returns either HTML or an
 * Unreadable state with a problem text. All reasons come from the three helpers in the anonymous
 * namespace.
 */
#include "client/UFileProblems.h"

#include <filesystem>

#include "Public/UCappedRead.h"
#include "Public/UFiles.h"
#include "Public/ULog.h"
#include "Public/URtfReader.h"
#include "Public/USYSResources.h"
#include "Public/USoftDistribution.h"

const char* const kAgreementFileName = "confirm.rtf";

namespace {

std::string BaseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

std::string TooLargeReason(TSYSResources& resources, size_t cap) {
  return FormatText(resources.GetText("", "FileTooLargeReason", "文件超过 %s 的上限"),
                {ByteSizeText(cap)});
}

// `cap` matters only for TooLarge; every other failed read gives the unreadable text, which is why
// ProfileProblemText passes 0.
std::string ReadReason(TSYSResources& resources, TCappedRead read, size_t cap) {
  if (read == TCappedRead::TooLarge) return TooLargeReason(resources, cap);
  return resources.GetText("", "FileUnreadableReason", "文件无法打开");
}

std::string DamagedReason(TSYSResources& resources) {
  return resources.GetText("", "FileDamagedReason", "文件已损坏");
}

}  // namespace

std::string ProfileProblemText(TSYSResources& resources, const std::string& file,
                               TDstLoadResult result) {
  std::string reason;
  // Only the three results that stop the log-in reach the formatted text. The others return empty,
  // and the caller reads emptiness as "usable".
  switch (result) {
    case TDstLoadResult::Complete:
    case TDstLoadResult::Truncated:      // the servers are known; a picture is lost
    case TDstLoadResult::ImageTooLarge:
      return "";
    case TDstLoadResult::CannotOpen:
      reason = ReadReason(resources, TCappedRead::Unreadable, 0);
      break;
    case TDstLoadResult::FileTooLarge:
      reason = TooLargeReason(resources, file_cap::kProfile);
      break;
    case TDstLoadResult::BadRecord:
      reason = DamagedReason(resources);
      break;
  }
  return FormatText(resources.GetText("", "ProfileUnusable",
                                  "分发配置文件 %s 无法使用：%s。请重新安装本软件。"),
                {file, reason});
}

std::string RefusedFilesText(TSYSResources& resources, const TStrings& files) {
  if (files.empty()) return "";
  std::string names;
  // Separators go only between names: {"a.cfg", "b.lng"} gives "a.cfg, b.lng".
  for (const std::string& file : files) names += (names.empty() ? "" : ", ") + file;
  return FormatText(resources.GetText("", "SettingsFilesRefused",
                                  "以下文件过大或无法读取，本次未读取，也不会被改写；"
                                  "程序使用默认设置：%s"),
                {names});
}

TAgreement ReadAgreement(const std::string& appPath, TSYSResources& resources) {
  TAgreement agreement;
  const std::string file = JoinPath({appPath, kAgreementFileName});
  std::string bytes, error;
  const TCappedRead read = ReadFileCapped(file, file_cap::kAgreement, bytes, &error);
  // A missing file leaves the state Absent, not Unreadable: there is simply nothing to agree to.
  if (read == TCappedRead::Missing) return agreement;

  std::string reason;
  TRtfDocument doc;
  if (read != TCappedRead::Read) {
    reason = ReadReason(resources, read, file_cap::kAgreement);
  } else if (!ReadRtf(bytes, doc, &error) || doc.Truncated) {
    Log("ReadAgreement " + file + " is damaged: " + (doc.Truncated ? "cut short" : error));
    reason = DamagedReason(resources);
  } else {
    // Paragraphs holding only whitespace do not count, so a document of blank lines is treated as
    // empty.
    bool anyText = false;
    for (const TRtfParagraph& paragraph : doc.Paragraphs)
      anyText = anyText || !Trim(paragraph.Text()).empty();
    if (!anyText) {
      Log("ReadAgreement " + file + " holds no text");
      reason = resources.GetText("", "AgreementEmptyReason", "协议没有内容");
    }
  }
  if (!reason.empty()) {
    agreement.State = TAgreementState::Unreadable;
    // The problem text names only the file's base name, not the full application path.
    agreement.Problem = FormatText(
        resources.GetText("", "AgreementUnreadable",
                          "入市协议 %s 无法读取：%s。无法同意此协议，因此不能登录。"),
        {BaseName(file), reason});
    return agreement;
  }
  // Html is filled only here, so an Unreadable agreement never carries partial HTML.
  agreement.State = TAgreementState::Readable;
  agreement.Html = RtfDocumentToHtml(doc);
  return agreement;
}
