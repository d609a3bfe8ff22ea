/*
 * Writes datasets to an XLSX workbook through libxlsxwriter, with one worksheet for each sheet
 * that declares columns. WriteSpreadsheet builds the cell formats once for the whole workbook. For
 * each sheet it resolves the column field names to dataset fields, writes the header row, walks
 * every record writing one cell per column, and sizes each column from the widest text it
 * measured. SheetName and TextWidth are its helpers, and SpreadsheetNumberKind picks the number
 * format of a float field from its name. The workbook is written to a ".tmp" file first and
 * renamed over the target only after it closes without error.
 */
#include "report/USpreadsheet.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "Public/UMemDataSet.h"
#include "Public/UNumbers.h"
#include "Public/UStrings.h"

namespace {

// Drops the characters spreadsheet sheet names forbid and control characters, then keeps names
// unique case-insensitively through `used`, which the caller shares across all sheets of one
// workbook: a second "Trades" becomes "Trades 2", a third "Trades 3".
std::string SheetName(const std::string& title, std::set<std::string>& used) {
  std::string name;
  for (char c : title)
    if (!std::strchr("[]:*?/\\", c) && static_cast<unsigned char>(c) >= 0x20) name += c;
  // A title made only of dropped characters still yields a name.
  if (name.empty()) name = "Sheet";
  // At most 31 characters, cut on a UTF-8 character boundary.
  auto cut = [](std::string text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
  };
  std::string candidate = cut(name, 31);
  // The suffix goes on a shortened base so the whole stays within 31 bytes: with the suffix " 10"
  // the base is cut to 28 bytes.
  for (int n = 2; used.count(UpperCase(candidate)); ++n) {
    const std::string suffix = " " + std::to_string(n);
    candidate = cut(name, 31 - suffix.size()) + suffix;
  }
  // Stored upper-cased, so a later "trades" collides with "Trades".
  used.insert(UpperCase(candidate));
  return candidate;
}

// Column width in characters: CJK characters count twice.
double TextWidth(const std::string& text) {
  double width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // Continuation bytes add nothing, so "价格" (two three-byte characters) measures 4.
    if (c < 0x80) width += 1;
    else if (c >= 0xE0) width += 2;  // lead byte of a three- or four-byte character
  }
  return width;
}

}  // namespace

// The name is upper-cased before matching. SCALE is tested before PRICE, so "PriceScale" is
// Percent, "BidPrice" is Price, and "BidQty" matches no exact name and falls to Money.
TSpreadsheetNumber SpreadsheetNumberKind(const std::string& fieldName) {
  const std::string name = UpperCase(fieldName);
  if (name.find("SCALE") != std::string::npos) return TSpreadsheetNumber::Percent;
  if (name.find("PRICE") != std::string::npos || name == "STOP" || name == "LIMIT" ||
      name == "DUNIT" || name == "BID" || name == "ASK")
    return TSpreadsheetNumber::Price;
  return TSpreadsheetNumber::Money;
}

bool WriteSpreadsheet(const std::string& fileName, const std::vector<TSpreadsheetSheet>& sheets,
                      std::string& error) {
  // The existing file stays untouched until the new one is complete.
  const std::string tmp = fileName + ".tmp";
  lxw_workbook* book = workbook_new(tmp.c_str());
  if (!book) {
    error = "Cannot write \"" + fileName + "\"";
    return false;
  }
  // The formats belong to the workbook and are shared by every sheet; workbook_close releases
  // them.
  lxw_format* header = workbook_add_format(book);
  format_set_bold(header);
  format_set_bottom(header, LXW_BORDER_THIN);
  lxw_format* money = workbook_add_format(book);
  // Money shows thousands separators and two decimals, with negatives in parentheses: -1234.5
  // shows as (1,234.50).
  format_set_num_format(money, "#,##0.00;(#,##0.00)");
  lxw_format* price = workbook_add_format(book);
  // Price shows at least two and at most six decimals: 1.5 shows as 1.50, and 1.234567 is kept
  // whole.
  format_set_num_format(price, "0.00####");
  lxw_format* percent = workbook_add_format(book);
  format_set_num_format(percent, "0.00");
  lxw_format* integer = workbook_add_format(book);
  format_set_num_format(integer, "0");
  lxw_format* date = workbook_add_format(book);
  format_set_num_format(date, "yyyy-mm-dd hh:mm:ss");

  // A number in the format its field's kind asks for; its width in characters.
  auto writeNumber = [&](lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const TField& f,
                         double v) {
    // Returns an estimated width in characters. Float fields take the format of their name's kind,
    // and every other type is written with "0". The type comes from the field passed in, which for
    // a sum is the column's first field.
    if (f.DataType() == TFieldType::Float) {
      const TSpreadsheetNumber kind = SpreadsheetNumberKind(f.FieldName());
      worksheet_write_number(ws, row, col, v,
                             kind == TSpreadsheetNumber::Price     ? price
                             : kind == TSpreadsheetNumber::Percent ? percent
                                                                   : money);
      return TextWidth(FormatAmount(kind == TSpreadsheetNumber::Price ? 6 : 2, false, "", v)) + 2;
    }
    // A sum whose first field is an integer is written as an integer even when later terms are
    // floats.
    worksheet_write_number(ws, row, col, v, integer);
    return TextWidth(FormatPrice(0, false, "", v));
  };

  // Upper-cased sheet names already given out in this workbook.
  std::set<std::string> used;
  for (const TSpreadsheetSheet& sheet : sheets) {
    // Skipped before a worksheet is added, so a sheet without columns uses up no name.
    if (sheet.Columns.empty()) continue;
    lxw_worksheet* ws = workbook_add_worksheet(book, SheetName(sheet.Title, used).c_str());
    if (!ws) continue;
    TMemDataSet& ds = *sheet.DataSet;
    // Each column's fields, with the sign they are summed with.
    std::vector<std::vector<std::pair<const TField*, double>>> terms(sheet.Columns.size());
    // A PresentIf name the dataset lacks leaves null here, so that column is never hidden.
    std::vector<const TField*> presentIf(sheet.Columns.size(), nullptr);
    std::vector<double> widths(sheet.Columns.size(), 0);
    for (size_t c = 0; c < sheet.Columns.size(); ++c) {
      const TSpreadsheetColumn& column = sheet.Columns[c];
      if (!column.PresentIf.empty()) presentIf[c] = ds.FindField(column.PresentIf);
      for (const std::string& name : column.Fields) {
        // A leading '-' marks subtraction: "-CloseQty" looks up CloseQty with sign -1. Names the
        // dataset lacks are dropped from the column without an error.
        const bool minus = !name.empty() && name[0] == '-';
        if (const TField* f = ds.FindField(minus ? name.substr(1) : name))
          terms[c].push_back({f, minus ? -1.0 : 1.0});
      }
      // The header is row 0; the data starts at row 1.
      worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), column.Caption.c_str(), header);
      widths[c] = TextWidth(column.Caption);
    }
    // Saves the cursor so that walking the dataset leaves the current record where it was.
    const int recNo = ds.RecNo();
    lxw_row_t row = 1;
    for (ds.First(); !ds.Eof(); ds.Next(), ++row) {
      for (size_t c = 0; c < sheet.Columns.size(); ++c) {
        // A column none of whose fields exist keeps its header but stays empty in every row.
        if (terms[c].empty()) continue;
        const TField& f = *terms[c].front().first;
        const auto col = static_cast<lxw_col_t>(c);
        // Only the first field is checked for null; the later terms of a sum are read through
        // AsFloat regardless.
        if (f.IsNull()) continue;
        // A string field hides the cell when it is empty, any other type when it is zero, and
        // every type when it is null.
        if (const TField* p = presentIf[c];
            p && (p->IsNull() || (p->DataType() == TFieldType::String ? p->AsString().empty()
                                                                       : p->AsFloat() == 0)))
          continue;
        const auto& words = sheet.Columns[c].Words;
        double width = 0;
        if (!words.empty()) {
          // Codes are looked up as text: a string field directly, any other as its integer, so the
          // value 3 looks up "3". A code missing from the table is written as the code itself.
          const std::string code =
              f.DataType() == TFieldType::String ? f.AsString() : std::to_string(f.AsInteger());
          const auto it = words.find(code);
          const std::string& text = it == words.end() ? code : it->second;
          worksheet_write_string(ws, row, col, text.c_str(), nullptr);
          width = TextWidth(text);
        } else if (terms[c].size() > 1 || terms[c].front().second < 0) {
          double sum = 0;
          for (const auto& [field, sign] : terms[c]) sum += sign * field->AsFloat();
          width = writeNumber(ws, row, col, f, sum);
        } else if (f.DataType() == TFieldType::String) {
          const std::string text = f.AsString();
          worksheet_write_string(ws, row, col, text.c_str(), nullptr);
          width = TextWidth(text);
        } else if (f.DataType() == TFieldType::DateTime) {
          // A zero date-time leaves the cell empty and the width unchanged.
          if (f.AsFloat() == 0) continue;  // no date
          // Spreadsheet serial dates count days from 1899-12-30, as TDateTime does.
          worksheet_write_number(ws, row, col, f.AsFloat(), date);
          // The length of "yyyy-mm-dd hh:mm:ss".
          width = 19;
        } else {
          width = writeNumber(ws, row, col, f,
                              f.DataType() == TFieldType::Float ? f.AsFloat()
                                                                : static_cast<double>(f.AsInteger()));
        }
        // Widths only grow, and the caption width is the floor.
        widths[c] = std::max(widths[c], width);
      }
    }
    // Restores the cursor saved before the walk; a saved record number of zero or less is not
    // restored.
    if (recNo > 0) ds.SetRecNo(recNo);
    // Adds two characters of margin and caps the width at 60, so a text of 70 characters gives a
    // width of 60.
    for (size_t c = 0; c < widths.size(); ++c)
      worksheet_set_column(ws, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                           std::min(60.0, widths[c] + 2), nullptr);
    // Keeps the header row in view while scrolling.
    worksheet_freeze_panes(ws, 1, 0);
  }
  // workbook_close writes the file and frees the workbook and its formats.
  const lxw_error result = workbook_close(book);
  // The rename happens only after a clean close, and on either failure the partial ".tmp" file is
  // removed.
  if (result != LXW_NO_ERROR || std::rename(tmp.c_str(), fileName.c_str()) != 0) {
    std::remove(tmp.c_str());
    error = "Cannot write \"" + fileName + "\": " + lxw_strerror(result);
    return false;
  }
  return true;
}
