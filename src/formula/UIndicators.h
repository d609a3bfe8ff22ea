#pragma once
// Indicator definitions: each a formula with its parameters and usage notes,
// grouped for the chart's menus; kept in "Chart.ind" (XML) beside the
// program. "chartind.dat" names the indicators a new chart shows.
#include <string>
#include <string_view>
#include <vector>

#include "Public/USerializer.h"

class TIndPara : public TRecord<TIndPara, TCollectionItemEx> {
 public:
  std::string SName, STitle, VRangeS, VRangeE, Value, VDefault, Remark;
  static const TPropertyTable& PropertyTable();
};

class TIndParas : public TCollectionOf<TIndPara> {
 public:
  TIndParas() : TCollectionOf<TIndPara>("TIndParas") {}
};

// A description of an output series; only carried through the file.
class TIndSerie : public TRecord<TIndSerie, TCollectionItemEx> {
 public:
  std::string SName, STitle, SProgram, Remark;
  static const TPropertyTable& PropertyTable();
};

class TIndSeries : public TCollectionOf<TIndSerie> {
 public:
  TIndSeries() : TCollectionOf<TIndSerie>("TIndSeries") {}
};

class TIndicator : public TRecord<TIndicator, TCollectionItemEx> {
 public:
  std::string GroupName;
  std::string SName;  // the key, compared without regard to case
  std::string STitle;
  bool MainWin = false;  // drawn over the price pane
  std::string SProgram;  // the statements, each line followed by CR LF
  std::string Remark;    // the comment lines, each followed by CR LF
  TIndParas Parameters;
  TIndSeries Serieses;

  static const TPropertyTable& PropertyTable();
  // Copies the properties and both collections.
  void AssignTo(TCollectionItemEx& destination) const override;

  // The whole definition as formula text, for editing.
  std::string FullText() const;
  // What a chart pane compiles: name, title, parameters and statements.
  std::string ProgramText() const;
  // Replaces parameters, series, statements and notes from formula text;
  // the header lines set name, title, group and pane.
  void Parse(std::string_view text);
};

class TIndicators : public TCollectionOf<TIndicator> {
 public:
  TIndicators() : TCollectionOf<TIndicator>("TIndicators") {}

  // Appends an indicator of that name and parses the text into it.
  TIndicator* AddIndicator(const std::string& name, std::string_view text);
  TIndicator* Find(std::string_view name) const;
  using TCollectionOf<TIndicator>::IndexOf;
  int IndexOf(std::string_view name) const;  // -1 when absent
  void Assign(const TIndicators& source);

  // Reads the XML file (empty path: the remembered one). A missing file
  // changes nothing and returns false; a malformed one, or one above
  // file_cap::kIndicators, is refused with a log line, the collection unchanged.
  bool Load(const std::string& path = {});
  // Writes the XML file atomically (empty path: the remembered one); never
  // over a file that Load refused for its size.
  bool Save(const std::string& path = {});
  // The XML text of the collection; parsing it back.
  std::string ToXml() const;
  bool FromXml(std::string_view bytes, std::string* error = nullptr);

 private:
  std::string tooLargeFile_;  // the file Load refused for its size
};

// Registers TIndicator, TIndPara and TIndSerie with the record registry.
void RegisterFormulaRecords();

// "chartind.dat": one indicator name a line, upper case; a file above
// file_cap::kIndicators is not read.
bool LoadPaneTemplate(const std::string& path, std::vector<std::string>& names);
bool SavePaneTemplate(const std::string& path, const std::vector<std::string>& names);
