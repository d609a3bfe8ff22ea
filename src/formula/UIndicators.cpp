/*
 * Describes indicator records (name, title, group, pane, program, remark, INPUT parameters and
 * series) for the record registry and converts them to and from formula text. Parse splits a
 * formula text into header fields, parameter lines, remark lines and program lines, and HeaderText
 * rebuilds the header and INPUT lines in the field order Parse reads. The TIndicators collection
 * is written to XML with pugixml and read back through FromXml. Load reads a size-capped file into
 * a separate collection and then Assigns it. Save refuses to overwrite a file that Load rejected
 * as too large. Pane templates are plain files with one upper-case name per line.
 */
#include "formula/UIndicators.h"

#include <pugixml.hpp>

#include <cstdio>
#include <sstream>

#include "Public/UFiles.h"
#include "Public/ULog.h"
#include "Public/UCappedRead.h"
#include "Public/URecordRegistry.h"
#include "Public/UStrings.h"
#include "Public/UTextCodec.h"
#include "formula/UFormulaText.h"

// ---- Records ---------------------------------------------------------------

const TPropertyTable& TIndPara::PropertyTable() {
  // Built once on the first call; the base class's table is passed in and each field is added
  // under the name the registry uses for it.
  static const TPropertyTable table =
      TPropertyTableBuilder<TIndPara>("TIndPara", &TCollectionItemEx::PropertyTable())
          .Add<&TIndPara::SName>("SName")
          .Add<&TIndPara::STitle>("STitle")
          .Add<&TIndPara::VRangeS>("VRangeS")
          .Add<&TIndPara::VRangeE>("VRangeE")
          .Add<&TIndPara::Value>("Value")
          .Add<&TIndPara::VDefault>("VDefault")
          .Add<&TIndPara::Remark>("Remark")
          .Build();
  return table;
}

const TPropertyTable& TIndSerie::PropertyTable() {
  static const TPropertyTable table =
      TPropertyTableBuilder<TIndSerie>("TIndSerie", &TCollectionItemEx::PropertyTable())
          .Add<&TIndSerie::SName>("SName")
          .Add<&TIndSerie::STitle>("STitle")
          .Add<&TIndSerie::SProgram>("SProgram")
          .Add<&TIndSerie::Remark>("Remark")
          .Build();
  return table;
}

const TPropertyTable& TIndicator::PropertyTable() {
  static const TPropertyTable table =
      TPropertyTableBuilder<TIndicator>("TIndicator", &TCollectionItemEx::PropertyTable())
          .Add<&TIndicator::GroupName>("GroupName")
          .Add<&TIndicator::SName>("SName")
          .Add<&TIndicator::STitle>("STitle")
          .Add<&TIndicator::MainWin>("MainWin")
          .Add<&TIndicator::SProgram>("SProgram")
          .Add<&TIndicator::Remark>("Remark")
          .Build();
  return table;
}

namespace {

// Clears `to`, then appends a copy of each item through AssignTo. `from` and `to` must be
// different lists, or the clear would empty the source; AssignTo and Assign both guard against
// that.
template <class List>
void CopyList(const List& from, List& to) {
  to.Clear();
  for (int i = 0; i < from.Count(); ++i) from.Items(i)->AssignTo(*to.Add());
}

// The text after ":=" (or '=' / ':') up to ';'.
std::string HeaderValue(const std::string& line) {
  // ":=" is tried first, so "X:=a=b;" gives "a=b", while "TECHWIN=1;" gives "1". A line with none
  // of the separators gives an empty string, and one without ';' gives the rest of the line,
  // trimmed.
  size_t start = line.find(":=");
  if (start != std::string::npos) start += 2;
  else if ((start = line.find_first_of("=:")) != std::string::npos) start += 1;
  else return {};
  size_t end = line.find(';', start);
  return Trim(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

}  // namespace

// Base fields are copied first; the parameter and series lists are copied only into another
// TIndicator, never onto itself.
void TIndicator::AssignTo(TCollectionItemEx& destination) const {
  TCollectionItemEx::AssignTo(destination);
  if (auto* to = dynamic_cast<TIndicator*>(&destination); to && to != this) {
    CopyList(Parameters, to->Parameters);
    CopyList(Serieses, to->Serieses);
  }
}

// The header lines; with `full`, group and pane too.
static std::string HeaderText(const TIndicator& ind, bool full) {
  // Each parameter becomes "<name>:=INPUT(<VRangeS>,<VRangeE>,<VDefault>,<Value>);", the same
  // order in which Parse fills these four fields, so parsing this text gives the values back.
  // MainWin true is written as TECHWIN 0.
  std::string text = "TECHNAME:=" + ind.SName + ";\r\nTECHTITLE:=" + ind.STitle + ";\r\n";
  if (full)
    text += "TECHGROUP:=" + ind.GroupName + ";\r\nTECHWIN:=" + (ind.MainWin ? "0" : "1") + ";\r\n";
  for (int i = 0; i < ind.Parameters.Count(); ++i) {
    const TIndPara& p = *ind.Parameters.Items(i);
    text += p.SName + ":=INPUT(" + p.VRangeS + "," + p.VRangeE + "," + p.VDefault + "," + p.Value +
            ");\r\n";
  }
  return text;
}

// FullText adds group, pane and remark; ProgramText leaves out group, pane and remark.
std::string TIndicator::FullText() const { return HeaderText(*this, true) + SProgram + Remark; }

std::string TIndicator::ProgramText() const { return HeaderText(*this, false) + SProgram; }

// Clears the lists, program and remark, but keeps GroupName, SName, STitle and MainWin unless a
// header line sets them. Tests are substring matches on the upper-cased line, and the first one
// wins: TECHGROUP comes before TECHNAME, and any line containing one of these words is taken as a
// header. Kept lines are joined again with CR LF.
void TIndicator::Parse(std::string_view text) {
  Parameters.Clear();
  Serieses.Clear();
  SProgram.clear();
  Remark.clear();
  std::vector<std::string> lines;
  SplitString(text, "\n", lines, false);
  for (const auto& raw : lines) {
    std::string line = Trim(raw);
    if (line.empty()) continue;
    std::string upper = UpperCase(line);
    if (upper.find("TECHGROUP") != std::string::npos) {
      GroupName = HeaderValue(line);
    } else if (upper.find("TECHNAME") != std::string::npos) {
      SName = HeaderValue(line);
    } else if (upper.find("TECHTITLE") != std::string::npos) {
      STitle = HeaderValue(line);
    } else if (upper.find("TECHWIN") != std::string::npos) {
      std::string v = HeaderValue(line);
      double number;
      // "0" or a non-number means the main window: "1" gives false and "abc" gives true.
      MainWin = v == "0" || !TryStrToFloat(v, number);
    } else if (line[0] == '*') {
      Remark += line + "\r\n";
    } else if (upper.find("INPUT") != std::string::npos) {
      TIndPara* p = Parameters.Add();
      size_t assign = line.find(":=");
      if (assign == std::string::npos) assign = line.find_first_of("=:");
      p->SName = p->STitle = Trim(line.substr(0, assign));
      size_t open = line.find('('), close = line.rfind(')');
      if (open != std::string::npos) {
        std::vector<std::string> parts;
        // The arguments run to the last ')' when it comes after '(', otherwise to the line's end.
        // For "N:=INPUT(1,100,12,12);" this gives VRangeS 1, VRangeE 100, VDefault 12 and Value
        // 12; parts beyond four are ignored.
        std::string inside = line.substr(open + 1, close == std::string::npos || close < open
                                                       ? std::string::npos
                                                       : close - open - 1);
        SplitString(inside, ",", parts, true);
        std::string* fields[] = {&p->VRangeS, &p->VRangeE, &p->VDefault, &p->Value};
        for (size_t k = 0; k < parts.size() && k < 4; ++k) *fields[k] = Trim(parts[k]);
      }
    } else {
      SProgram += line + "\r\n";
    }
  }
}

// ---- Collection ------------------------------------------------------------------

TIndicator* TIndicators::AddIndicator(const std::string& name, std::string_view text) {
  // The name is set before parsing, so a TECHNAME line in the text replaces it.
  TIndicator* indicator = Add();
  indicator->SName = name;
  indicator->Parse(text);
  return indicator;
}

TIndicator* TIndicators::Find(std::string_view name) const {
  int index = IndexOf(name);
  return index < 0 ? nullptr : Items(index);
}

// Linear search with SameText; the first match wins, and -1 means not found.
int TIndicators::IndexOf(std::string_view name) const {
  for (int i = 0; i < Count(); ++i)
    if (SameText(Items(i)->SName, name)) return i;
  return -1;
}

// The self-check matters because CopyList clears the target before copying.
void TIndicators::Assign(const TIndicators& source) {
  if (&source == this) return;
  CopyList(source, *this);
  FileName = source.FileName;
}

namespace {

// An empty value gets no element, and GetText reads a missing element as empty, so empty fields
// come back empty.
void PutText(pugi::xml_node parent, const char* name, const std::string& value) {
  if (!value.empty()) parent.append_child(name).text().set(value.c_str());
}

std::string GetText(pugi::xml_node parent, const char* name) {
  return parent.child(name).text().as_string();
}

class TStringWriter : public pugi::xml_writer {
 public:
  std::string Bytes;
  void write(const void* data, size_t size) override {
    Bytes.append(static_cast<const char*>(data), size);
  }
};

// The encoding named in the XML declaration, upper case; empty when none.
std::string DeclaredEncoding(std::string_view bytes) {
  // Only the first 200 bytes are examined. "ENCODING" must come before "?>", and the value is
  // taken between matching quotes: `<?xml version="1.0" encoding='gbk'?>` gives "GBK".
  std::string head = UpperCase(bytes.substr(0, std::min<size_t>(bytes.size(), 200)));
  if (head.compare(0, 5, "<?XML") != 0) return {};
  size_t end = head.find("?>");
  size_t at = head.find("ENCODING");
  if (at == std::string::npos || (end != std::string::npos && at > end)) return {};
  size_t q = head.find_first_of("\"'", at);
  if (q == std::string::npos) return {};
  size_t q2 = head.find(head[q], q + 1);
  return q2 == std::string::npos ? std::string() : head.substr(q + 1, q2 - q - 1);
}

}  // namespace

// Output always declares and uses UTF-8, so a collection loaded from GBK is saved as UTF-8.
std::string TIndicators::ToXml() const {
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node list = doc.append_child("StyleSheets").append_child("ChartIndicators");
  for (int i = 0; i < Count(); ++i) {
    const TIndicator& ind = *Items(i);
    pugi::xml_node node = list.append_child("TIndicator");
    PutText(node, "GroupName", ind.GroupName);
    PutText(node, "SName", ind.SName);
    PutText(node, "STitle", ind.STitle);
    node.append_child("MainWin").text().set(ind.MainWin ? "True" : "False");
    PutText(node, "SProgram", ind.SProgram);
    PutText(node, "Remark", ind.Remark);
    pugi::xml_node params = node.append_child("Parameters");
    for (int k = 0; k < ind.Parameters.Count(); ++k) {
      const TIndPara& p = *ind.Parameters.Items(k);
      pugi::xml_node item = params.append_child("TIndPara");
      PutText(item, "SName", p.SName);
      PutText(item, "STitle", p.STitle);
      PutText(item, "VRangeS", p.VRangeS);
      PutText(item, "VRangeE", p.VRangeE);
      PutText(item, "Value", p.Value);
      PutText(item, "VDefault", p.VDefault);
      PutText(item, "Remark", p.Remark);
    }
    pugi::xml_node series = node.append_child("Serieses");
    for (int k = 0; k < ind.Serieses.Count(); ++k) {
      const TIndSerie& s = *ind.Serieses.Items(k);
      pugi::xml_node item = series.append_child("TIndSerie");
      PutText(item, "SName", s.SName);
      PutText(item, "STitle", s.STitle);
      PutText(item, "SProgram", s.SProgram);
      PutText(item, "Remark", s.Remark);
    }
  }
  TStringWriter writer;
  doc.save(writer, "  ", pugi::format_indent, pugi::encoding_utf8);
  return writer.Bytes;
}

bool TIndicators::FromXml(std::string_view bytes, std::string* error) {
  std::string encoding = DeclaredEncoding(bytes);
  // Only these four names lead to a conversion; any other declaration, or none, is parsed as
  // UTF-8.
  std::string text = encoding == "GBK" || encoding == "GB2312" || encoding == "GB18030" ||
                             encoding == "CP936"
                         ? GbkToUtf8(bytes)
                         : std::string(bytes);
  pugi::xml_document doc;
  // Values stay as written: CR LF line ends and blank-only values included.
  pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(),
                                                  (pugi::parse_default | pugi::parse_ws_pcdata) &
                                                      ~pugi::parse_eol,
                                                  pugi::encoding_utf8);
  if (!parsed) {
    if (error) *error = parsed.description();
    return false;
  }
  pugi::xml_node list = doc.child("StyleSheets").child("ChartIndicators");
  if (!list) {
    if (error) *error = "no StyleSheets/ChartIndicators element";
    return false;
  }
  // Parsing into a separate collection and then assigning it replaces the items in one step;
  // Assign would copy `loaded`'s FileName, so this collection's own FileName is saved and
  // restored.
  TIndicators loaded;
  for (pugi::xml_node node : list.children("TIndicator")) {
    TIndicator* ind = loaded.Add();
    ind->GroupName = GetText(node, "GroupName");
    ind->SName = GetText(node, "SName");
    ind->STitle = GetText(node, "STitle");
    // Only a trimmed "True", as SameText matches it, sets MainWin; a missing or other value gives
    // false.
    ind->MainWin = SameText(Trim(GetText(node, "MainWin")), "True");
    ind->SProgram = GetText(node, "SProgram");
    ind->Remark = GetText(node, "Remark");
    for (pugi::xml_node item : node.child("Parameters").children("TIndPara")) {
      if (GetText(item, "SName").empty()) continue;  // a parameter without a name is dropped
      TIndPara* p = ind->Parameters.Add();
      p->SName = GetText(item, "SName");
      p->STitle = GetText(item, "STitle");
      p->VRangeS = GetText(item, "VRangeS");
      p->VRangeE = GetText(item, "VRangeE");
      p->Value = GetText(item, "Value");
      p->VDefault = GetText(item, "VDefault");
      p->Remark = GetText(item, "Remark");
    }
    for (pugi::xml_node item : node.child("Serieses").children("TIndSerie")) {
      if (GetText(item, "SName").empty()) continue;
      TIndSerie* s = ind->Serieses.Add();
      s->SName = GetText(item, "SName");
      s->STitle = GetText(item, "STitle");
      s->SProgram = GetText(item, "SProgram");
      s->Remark = GetText(item, "Remark");
    }
  }
  std::string path = FileName;
  Assign(loaded);
  FileName = path;
  return true;
}

// An empty path means FileName. A file too large to read is recorded, and Save then refuses it.
// FileName changes once the read succeeds, even if the XML then fails to parse.
bool TIndicators::Load(const std::string& path) {
  const std::string file = path.empty() ? FileName : path;
  std::string bytes;
  if (file.empty()) return false;
  const TCappedRead read = ReadFileCapped(file, file_cap::kIndicators, bytes);
  if (read == TCappedRead::TooLarge) tooLargeFile_ = file;
  if (read != TCappedRead::Read) return false;
  FileName = file;
  std::string error;
  if (!FromXml(bytes, &error)) {
    Log("TIndicators.Load " + file + " Failed: " + error);
    return false;
  }
  return true;
}

bool TIndicators::Save(const std::string& path) {
  const std::string file = path.empty() ? FileName : path;
  if (file.empty()) return false;
  // Saving would replace the refused file's content with the smaller collection held in memory.
  if (file == tooLargeFile_) {
    Log("TIndicators.Save " + file + " was refused on loading: left as it is");
    return false;
  }
  std::string error;
  if (!WriteFileAtomic(file, ToXml(), &error)) {
    Log("TIndicators.Save " + error);
    return false;
  }
  // FileName changes only after the write succeeds.
  FileName = file;
  return true;
}

// ---- Pane template ------------------------------------------------------------------

bool LoadPaneTemplate(const std::string& path, std::vector<std::string>& names) {
  // Bytes that are not valid UTF-8 are converted from GBK. `names` is cleared only after the read
  // succeeds, and each line is trimmed and upper-cased, with blank lines dropped.
  std::string bytes;
  if (ReadFileCapped(path, file_cap::kIndicators, bytes) != TCappedRead::Read) return false;
  std::vector<std::string> lines;
  SplitString(formula_text::IsValidUtf8(bytes) ? bytes : GbkToUtf8(bytes), "\n", lines, false);
  names.clear();
  for (const auto& line : lines) {
    std::string name = UpperCase(Trim(line));
    if (!name.empty()) names.push_back(name);
  }
  return true;
}

bool SavePaneTemplate(const std::string& path, const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += UpperCase(Trim(name)) + "\r\n";
  // Names are written trimmed, upper-cased and ended with CR LF, in GBK.
  return WriteFileAtomic(path, Utf8ToGbk(text));
}

void RegisterFormulaRecords() {
  // All three record types go into the registry's single instance.
  TRecordRegistry::Instance().Register<TIndicator>();
  TRecordRegistry::Instance().Register<TIndPara>();
  TRecordRegistry::Instance().Register<TIndSerie>();
}
