#pragma once
// The report engine: named datasets and variables rendered through a layout
// (an HTML Mustache template) to HTML, PDF, CSV, plain text and page images.
//
// Layout context: each dataset is a list under its name with one object per
// row (field name -> value text) and an object "<name>Totals" with the sum of
// every numeric field; each variable is a string under its name. Sections
// that format what they enclose:
//   {{#money}}...{{/money}}   "##,###,###,##0.00", negative between ( and )
//   {{#price}}value dUnit{{/price}}  4 decimals for a 0.0001 unit, 2 for 0.01,
//                             1 for 0.1, else 4
//   {{#decimals4}}...{{/decimals4}}, {{#date}}...{{/date}} ("mm/dd/yyyy"),
//   {{#datetime}}...{{/datetime}} ("mm/dd/yyyy hh:nn"),
//   {{#side}}itype{{/side}}   "卖" for 0, "买" otherwise
//   {{#sum}}A B C{{/sum}}, {{#diff}}A B{{/diff}}  arithmetic on the named fields
//   {{#<words>}}code{{/<words>}}  a code in words, by a table set with SetCodeWords
//   {{#present}}Field text{{/present}}  the text only when the row's Field is
//                             neither empty nor zero
//   {{#caption}}Key text{{/caption}}  the caption set for Key with SetCaptions,
//                             else the text (the layout's own words)
// A line holding only "<!--PAGE FOOTER-->" starts the footer printed at the
// bottom of every page.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/USpreadsheet.h"

class QPainter;
class TMemDataSet;

enum class TReportFormat { Html, Pdf, Csv, Text, Png, Jpeg, Xlsx };

class TReport {
 public:
  // A dataset handed over without a name (a failed query) prints no rows.
  // In a spreadsheet export it is a sheet named `title` (the name when empty)
  // holding `columns` only; without columns it has no sheet.
  void AddDataSet(const std::string& name, TMemDataSet* dataSet, const std::string& title = "",
                  std::vector<TSpreadsheetColumn> columns = {});
  // A section `name` that turns the code it encloses into its words; a code
  // the table lacks is printed as it is.
  void SetCodeWords(const std::string& name, std::map<std::string, std::string> words);
  void SetVariable(const std::string& name, const std::string& value);
  // Captions by key for the layout's {{#caption}} sections (the reader's language).
  void SetCaptions(std::map<std::string, std::string> captions) { captions_ = std::move(captions); }
  void SetLayout(std::string layout) { layout_ = std::move(layout); }
  // Replaces the layout by the file's text; false when it cannot be read.
  bool LoadLayoutFromFile(const std::string& fileName);
  const std::string& Layout() const { return layout_; }

  // Renders the layout; false with Error() on a template error.
  bool Render(std::string& bodyHtml, std::string& footerHtml);
  // Writes the report in the format; images are one file per page, the
  // second page on named "<stem>-2<ext>" and so on. A spreadsheet holds one
  // sheet per named dataset with columns, as typed columns.
  bool Export(const std::string& fileName, TReportFormat format);
  // The format that a file name's extension asks for; false when unknown.
  static bool FormatFromFileName(const std::string& fileName, TReportFormat& format);
  const std::string& Error() const { return error_; }
  int PageCount() const { return pageCount_; }

 private:
  struct TNamedDataSet {
    std::string Name;
    TMemDataSet* DataSet;
    std::string Title;
    std::vector<TSpreadsheetColumn> Columns;
  };
  std::vector<TNamedDataSet> dataSets_;
  std::map<std::string, std::string> variables_;
  std::map<std::string, std::map<std::string, std::string>> codeWords_;
  std::map<std::string, std::string> captions_;
  std::string layout_;
  std::string error_;
  int pageCount_ = 0;
};

// A rendered report laid out on A4 portrait pages with 10 mm margins, the
// footer at the bottom of every page. Painting is in layout pixels at 96 dots
// per inch: scale the painter for any other resolution.
class TReportPages {
 public:
  TReportPages(const std::string& bodyHtml, const std::string& footerHtml);
  ~TReportPages();
  TReportPages(const TReportPages&) = delete;
  TReportPages& operator=(const TReportPages&) = delete;

  static constexpr double kDotsPerInch = 96.0;
  static double PageWidth();   // layout pixels
  static double PageHeight();

  int PageCount() const;
  void Paint(QPainter& painter, int index) const;
  std::string PlainText() const;

 private:
  friend class TReport;  // the exports read the laid-out documents
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The layout used when a report has no layout file: A4 portrait, the
// account statement of a customer.
const std::string& BuiltInReportLayout();

// Money as "##,###,###,##0.00", a negative amount as "(1,234.50)".
std::string FormatReportMoney(double value);
