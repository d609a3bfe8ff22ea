#pragma once
// The files of the application folder the terminal cannot use, in the
// user's words (through the resource strings): a damaged distribution
// profile, settings refused at start-up, an agreement that cannot be read.
#include <string>

#include "Public/UStrings.h"

class TSYSResources;
enum class TDstLoadResult : uint8_t;

// Why the profile stops the log-in: empty when it loaded well enough to
// name the servers (whole, or only a title picture lost).
std::string ProfileProblemText(TSYSResources& resources, const std::string& file,
                               TDstLoadResult result);

// One notice for the settings and language files refused at start-up
// (larger than their limit or unreadable); empty when there are none.
std::string RefusedFilesText(TSYSResources& resources, const TStrings& files);

// "confirm.rtf" as the log-in window offers it.
enum class TAgreementState {
  Absent,      // no file: nothing to agree to
  Readable,    // Html holds the agreement
  Unreadable,  // Problem says why; there is nothing the user could agree to
};
struct TAgreement {
  TAgreementState State = TAgreementState::Absent;
  std::string Html;
  std::string Problem;
};
// Reads "confirm.rtf" of `appPath` within file_cap::kAgreement. A file too
// large, unreadable, not rich text, cut short or without any text is
// Unreadable.
TAgreement ReadAgreement(const std::string& appPath, TSYSResources& resources);

extern const char* const kAgreementFileName;  // "confirm.rtf"
