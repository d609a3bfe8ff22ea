#pragma once
// Datasets as an XLSX workbook: one sheet per dataset, its fields as columns
// with a bold header row; numbers stay numbers (money with two decimals and
// negatives in parentheses, prices with up to six decimals, counts as
// integers), date-times are dates, and each column is as wide as its texts.
#include <string>
#include <vector>

class TMemDataSet;

struct TSpreadsheetSheet {
  std::string Title;  // made a legal sheet name: at most 31 characters, none of []:*?/\.
  TMemDataSet* DataSet;
};

// Writes the workbook beside `fileName` and renames it over the file; false
// with `error` when it cannot be written.
bool WriteSpreadsheet(const std::string& fileName, const std::vector<TSpreadsheetSheet>& sheets,
                      std::string& error);

// The number format of a floating-point field, chosen by its name.
enum class TSpreadsheetNumber { Money, Price, Percent };
TSpreadsheetNumber SpreadsheetNumberKind(const std::string& fieldName);
