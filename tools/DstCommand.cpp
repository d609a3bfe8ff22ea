// corvanta-tool dst: build a distribution profile from an INI source, and dump one.
//
// The source is UTF-8; its section [Distribution] names the profile's
// properties as keys. The title pictures come from files given on the command
// line; a picture's class-name property, when the source leaves it out, is
// taken from the picture's own format.
#include <cstdint>
#include <cstdio>

#include "Commands.h"
#include "Public/UFiles.h"
#include "Public/UIniFile.h"
#include "Public/USoftDistribution.h"
#include "Public/UStrings.h"
#include "Public/UTextCodec.h"
#include "TextEscape.h"

namespace {

// Prints under the dst prefix on stderr and returns 1, the code every build or dump failure gives;
// usage errors give 2.
int Fail(const std::string& message) {
  std::fprintf(stderr, "corvanta-tool dst: %s\n", message.c_str());
  return 1;
}

// Sets the properties named in section [Distribution]; false with `error`.
bool ReadSource(const TIniFile& ini, TSoftDistribution& profile, std::string& error) {
  const char* section = "Distribution";
  if (!ini.SectionExists(section)) {
    error = "no section [Distribution]";
    return false;
  }
  const TPropertyTable& table = profile.Properties();
  // Every key must name a profile property; an unknown key stops the build instead of being
  // skipped.
  for (const auto& key : ini.ReadSection(section)) {
    const TPropInfo* prop = table.Find(key);
    if (!prop) {
      error = "no profile property \"" + key + "\"";
      return false;
    }
    const std::string value = ini.ReadString(section, key, "");
    // String properties take the value as the INI returns it, with no trimming here, provided
    // every character can be stored as GBK.
    if (IsStringKind(prop->Kind)) {
      if (!IsGbkText(value)) {
        error = key + ": not UTF-8 text that GBK can hold";
        return false;
      }
      SetStrProp(profile, *prop, value);
      continue;
    }
    int64_t number = 0;
    // Numbers are trimmed, parsed as 64-bit and then range-checked, so 4294967296, for example,
    // parses but is rejected.
    if (!TryStrToInt(Trim(value), number) || number < INT32_MIN || number > INT32_MAX) {
      error = key + ": \"" + value + "\" is not a 32-bit integer";
      return false;
    }
    SetOrdProp(profile, *prop, number);
  }
  return true;
}

// Reads a title picture and reconciles its format with the class-name property.
bool ReadPicture(const std::string& file, std::string& className, TDistImage& image,
                 std::string& error) {
  // The format is sniffed from the bytes, not the file name; an unknown format is reported before
  // the size limit is checked.
  if (!ReadFileBytes(file, image.Bytes, &error)) return false;
  image.Format = SniffImageFormat(image.Bytes);
  if (image.Format == TImageFormat::None) {
    error = file + ": not a GIF, JPEG or BMP picture";
    return false;
  }
  if (image.Bytes.size() > static_cast<size_t>(TSoftDistribution::kMaxDistImageSize)) {
    error = file + ": larger than " + ByteSizeText(TSoftDistribution::kMaxDistImageSize);
    return false;
  }
  // An empty class name is filled in from the sniffed format; a given one must map back to that
  // same format, so a JPEG file fails when the source names a class whose format is GIF.
  if (className.empty()) {
    className = ImageClassName(image.Format);
  } else if (ImageFormatOfClassName(className) != image.Format) {
    error = file + ": a " + std::string(ImageFormatName(image.Format)) + " picture, but the source names \"" +
            className + "\"";
    return false;
  }
  return true;
}

int Build(const Args& args) {
  const std::string& source = args[1];
  const std::string& output = args[2];
  std::string softTitle, compTitle;
  // Options come in pairs from the fourth argument on; a trailing option with no file fails, and a
  // repeated option keeps its last file.
  for (size_t i = 3; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return Fail("missing file after " + args[i]);
    if (args[i] == "--soft-title")
      softTitle = args[i + 1];
    else if (args[i] == "--comp-title")
      compTitle = args[i + 1];
    else
      return Fail("unknown option " + args[i]);
  }

  std::string text, error;
  if (!ReadFileBytes(source, text, &error)) return Fail(error);
  // Text that changes on the round trip through UTF-16 is taken as invalid UTF-8 and refused
  // before the INI parser sees it.
  if (Utf16LeToUtf8(Utf8ToUtf16Le(text)) != text) return Fail(source + ": not UTF-8 text");
  TIniFile ini("");
  ini.LoadFromText(text);
  TSoftDistribution profile;
  if (!ReadSource(ini, profile, error)) return Fail(source + ": " + error);
  // Pictures are read after the source, so a class name set in [Distribution] is already in the
  // profile for ReadPicture to check or fill.
  if (!softTitle.empty() &&
      !ReadPicture(softTitle, profile.ImgSoftTitleClassName, profile.SoftTitleImage, error))
    return Fail(error);
  if (!compTitle.empty() &&
      !ReadPicture(compTitle, profile.ImgCompTitleClassName, profile.CompTitleImage, error))
    return Fail(error);

  std::string bytes;
  // The profile is serialised in memory first, so a serialisation error returns before anything is
  // written to the output path.
  if (!profile.SaveToBytes(bytes, &error)) return Fail(source + ": " + error);
  if (!WriteFileAtomic(output, bytes, &error)) return Fail(error);
  return 0;
}

int Dump(const std::string& file) {
  TSoftDistribution profile;
  std::string error;
  const TDstLoadResult result = profile.LoadFromFile(file, &error);
  // Only a file that cannot be opened stops here; any other incomplete load still prints what was
  // read, then fails below with code 1.
  if (result == TDstLoadResult::CannotOpen) return Fail(error);
  for (const auto& p : profile.Properties().Properties()) {
    const std::string value = IsStringKind(p.Kind) ? EscapeText(GetStrProp(profile, p))
                                                   : std::to_string(GetOrdProp(profile, p));
    std::printf("%s=%s\n", p.Name.c_str(), value.c_str());
  }
  for (const auto& [name, image] : {std::pair{"SoftTitleImage", &profile.SoftTitleImage},
                                    std::pair{"CompTitleImage", &profile.CompTitleImage}})
    std::printf("%s=%s %zu\n", name, std::string(ImageFormatName(image->Format)).c_str(),
                image->Bytes.size());
  if (result != TDstLoadResult::Complete) return Fail(error);
  return 0;
}

}  // namespace

int DstCommand(const Args& args) {
  // Build needs at least a source and an output, and dump exactly one file; anything else prints
  // usage and returns 2.
  const std::string verb = args.empty() ? "" : args[0];
  if (verb == "build" && args.size() >= 3) return Build(args);
  if (verb == "dump" && args.size() == 2) return Dump(args[1]);
  std::fputs(
      "usage: corvanta-tool dst build <source.ini> <out.dst> [--soft-title FILE]"
      " [--comp-title FILE] | dump <file.dst>\n",
      stderr);
  return 2;
}
