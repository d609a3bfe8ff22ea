#pragma once
// Datasets as an XLSX workbook: one sheet per dataset, the columns it
// declares under their captions in a bold header row, and nothing else of the
// dataset; numbers stay numbers (money with two decimals and negatives in
// parentheses, prices with up to six decimals, counts as integers),
// date-times are dates, and each column is as wide as its texts.
#include <map>
#include <string>
#include <vector>

class TMemDataSet;

// One column of a sheet.
struct TSpreadsheetColumn {
  std::string Caption;  // in the reader's language
  // The field it shows; several are summed, one written "-Name" subtracted
  // ({"Qty", "-CloseQty"}).
  std::vector<std::string> Fields;
  // When set, the field is a code shown as these words (a code the table
  // lacks as it is).
  std::map<std::string, std::string> Words;
  // When set, the cell stays empty in rows where that field is empty or zero.
  std::string PresentIf;
};

struct TSpreadsheetSheet {
  std::string Title;  // made a legal sheet name: at most 31 characters, none of []:*?/\.
  TMemDataSet* DataSet;
  std::vector<TSpreadsheetColumn> Columns;  // a sheet without columns is left out
};

// Writes the workbook beside `fileName` and renames it over the file; false
// with `error` when it cannot be written.
bool WriteSpreadsheet(const std::string& fileName, const std::vector<TSpreadsheetSheet>& sheets,
                      std::string& error);

// The number format of a floating-point field, chosen by its name.
enum class TSpreadsheetNumber { Money, Price, Percent };
TSpreadsheetNumber SpreadsheetNumberKind(const std::string& fieldName);
