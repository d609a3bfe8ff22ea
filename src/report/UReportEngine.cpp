/*
 * Turns datasets, variables, code-word tables and captions into a report. Render builds one
 * Mustache context: every row of every named, active dataset as field texts, a Totals object of
 * column sums, and formatting sections written as lambdas. It then splits the layout at the footer
 * marker and renders the body and the footer separately. Export writes a spreadsheet straight from
 * the datasets, or renders and lays the HTML out with TReportPages, two QTextDocuments paginated
 * at 96 dots per inch. It then writes HTML, text, CSV, PDF or one image per page from them.
 * Datasets are not owned and must outlive Render and Export.
 */
#include "report/UReportEngine.h"

#include "report/USpreadsheet.h"

#include <kainjow/mustache.hpp>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QAbstractTextDocumentLayout>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "Public/UDateTime.h"
#include "Public/UFiles.h"
#include "Public/UCappedRead.h"
#include "Public/UMemDataSet.h"
#include "Public/UNumbers.h"
#include "Public/UStrings.h"

namespace mu = kainjow::mustache;

namespace {

// Found by a plain substring search, and only the first occurrence counts. The text before it is
// the body, the text after it is the footer.
constexpr const char* kFooterMarker = "<!--PAGE FOOTER-->";

// Page geometry, laid out at 96 dots per inch: A4 portrait, 10 mm margins.
constexpr double kLayoutDpi = 96.0;
// 96 / 25.4 ≈ 3.78 pixels per millimetre, so the 210 mm page width is about 793.7 layout pixels.
constexpr double kMmToPx = kLayoutDpi / 25.4;
constexpr double kPageWidthMm = 210, kPageHeightMm = 297, kMarginMm = 10;

// std::to_chars gives the shortest text that reads back to the same double, e.g. 3 gives "3" and
// 0.1 gives "0.1". This keeps sums and field values compact before the formatters parse them
// again.
std::string NumberText(double v) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Empty or non-numeric text gives 0. Missing fields therefore count as zero in the sum and diff
// sections, and in the side and date checks.
double ParseNumber(const std::string& text) {
  double v = 0;
  return TryStrToFloat(text, v) ? v : 0;
}

// A null field becomes empty text, which the money, price, date and present sections treat as
// absent. A DateTime becomes its numeric value, which DateText later formats. Every other
// non-string type goes through AsInteger.
std::string FieldText(const TField& f) {
  if (f.IsNull()) return "";
  switch (f.DataType()) {
    case TFieldType::Float:
    case TFieldType::DateTime: return NumberText(f.AsFloat());
    case TFieldType::String: return f.AsString();
    default: return std::to_string(f.AsInteger());
  }
}

// Every type but String counts as numeric, DateTime included, so those columns are summed into the
// Totals object too.
bool IsNumeric(TFieldType t) { return t != TFieldType::String; }

// A section that formats the rendered text it encloses.
mu::data Formatter(std::function<std::string(const std::string&)> format) {
  return mu::lambda2{[format](const std::string& text, const mu::renderer& render) {
    return format(Trim(render(text)));
  }};
}

// A section whose text names fields of the current row: the values are
// looked up and combined.
mu::data FieldArithmetic(bool subtract) {
  // Names are split on whitespace and each one is rendered as {{name}} in the current row. Sum
  // adds them all; diff keeps the first and subtracts the rest. For example, diff "Qty CloseQty"
  // with 5 and 2 gives 0+5, then 5-2 = "3". Unknown names count as 0, and no names give "0".
  return mu::lambda2{[subtract](const std::string& text, const mu::renderer& render) {
    std::istringstream names(text);
    std::string name;
    double result = 0;
    bool first = true;
    while (names >> name) {
      double v = ParseNumber(Trim(render("{{" + name + "}}")));
      result = first || !subtract ? result + v : result - v;
      first = false;
    }
    return NumberText(result);
  }};
}

// Expects "value unit". A unit matching 0.01 under SameValue6 gives 2 decimals, 0.1 gives 1, and
// any other unit, including a missing one, gives 4. For example, "1.2345 0.01" prints with 2
// decimals. An empty value prints nothing.
std::string PriceText(const std::string& text) {
  std::istringstream in(text);
  std::string value, unit;
  in >> value >> unit;
  double u = ParseNumber(unit);
  int decimals = SameValue6(u, 0.01) ? 2 : SameValue6(u, 0.1) ? 1 : 4;
  return value.empty() ? "" : FormatPrice(decimals, false, "", ParseNumber(value));
}

// A zero date prints nothing, and so does an empty or unparseable one, since both parse as 0. Null
// or unset dates therefore leave blank cells.
std::string DateText(const std::string& text, const char* format) {
  double dt = ParseNumber(text);
  return dt == 0 ? "" : FormatDateTime(format, dt, '/');
}

}  // namespace

// Paints the laid-out pages, each with the footer at its bottom.
struct TReportPages::Impl {
  // The footer is laid out first because its height decides how much of the content area each body
  // page gets. The 190 × 277 mm area is about 718.1 × 1046.9 px. A 40 px footer would leave about
  // 1006.9 px of body per page.
  Impl(const std::string& body, const std::string& footer) {
    // Both documents lay out against this 1×1 image rather than the screen, so point sizes map to
    // pixels at 96 dpi. 96 / 0.0254 = 3779.5, which rounds to 3780 dots per metre.
    dpiDevice_.setDotsPerMeterX(static_cast<int>(kLayoutDpi / 0.0254 + 0.5));
    dpiDevice_.setDotsPerMeterY(static_cast<int>(kLayoutDpi / 0.0254 + 0.5));
    for (auto* doc : {&body_, &footer_}) {
      doc->documentLayout()->setPaintDevice(&dpiDevice_);
      doc->setDocumentMargin(0);
    }
    const double width = (kPageWidthMm - 2 * kMarginMm) * kMmToPx;
    const double height = (kPageHeightMm - 2 * kMarginMm) * kMmToPx;
    footer_.setHtml(QString::fromStdString(footer));
    footer_.setTextWidth(width);
    // An empty footer, such as a layout without the marker, takes no height, so the body gets the
    // whole content area.
    footerHeight_ = footer_.isEmpty() ? 0 : footer_.size().height();
    bodyHeight_ = height - footerHeight_;
    body_.setHtml(QString::fromStdString(body));
    // Setting a page size makes QTextDocument paginate, and pageCount() follows from this height.
    body_.setPageSize(QSizeF(width, bodyHeight_));
    width_ = width;
  }

  int PageCount() const { return body_.pageCount(); }
  QTextDocument& Body() { return body_; }
  QTextDocument& Footer() { return footer_; }

  // Paints page `index`; the painter is scaled to layout pixels.
  void Paint(QPainter& painter, int index) const {
    const double margin = kMarginMm * kMmToPx;
    // Each save/restore pair returns to the caller's transform, so the export's scale survives and
    // the footer's translation does not add to the body's.
    painter.save();
    painter.translate(margin, margin - index * bodyHeight_);
    body_.drawContents(&painter, QRectF(0, index * bodyHeight_, width_, bodyHeight_));
    painter.restore();
    painter.save();
    painter.translate(margin, margin + bodyHeight_);
    footer_.drawContents(&painter, QRectF(0, 0, width_, footerHeight_));
    painter.restore();
  }

  // Declared before the documents, so it is built before the constructor hands it to them and
  // destroyed after them.
  QImage dpiDevice_{1, 1, QImage::Format_RGB32};
  // mutable because Paint is const while QTextDocument::drawContents is not.
  mutable QTextDocument body_, footer_;
  double width_ = 0, bodyHeight_ = 0, footerHeight_ = 0;
};

TReportPages::TReportPages(const std::string& bodyHtml, const std::string& footerHtml)
    : impl_(std::make_unique<Impl>(bodyHtml, footerHtml)) {}
TReportPages::~TReportPages() = default;
// The whole sheet in layout pixels, margins included: about 793.7 × 1122.5.
double TReportPages::PageWidth() { return kPageWidthMm * kMmToPx; }
double TReportPages::PageHeight() { return kPageHeightMm * kMmToPx; }
int TReportPages::PageCount() const { return impl_->PageCount(); }
void TReportPages::Paint(QPainter& painter, int index) const { impl_->Paint(painter, index); }
// The footer text appears once, after the body, not once per page.
std::string TReportPages::PlainText() const {
  return impl_->Body().toPlainText().toStdString() + "\n" +
         impl_->Footer().toPlainText().toStdString() + "\n";
}

namespace {

// simplified() folds runs of whitespace into single spaces. A field holding a comma or a quote is
// wrapped in quotes with inner quotes doubled, so a,"b becomes "a,""b".
std::string CsvField(const QString& text) {
  std::string s = text.simplified().toStdString();
  if (s.find_first_of(",\"\n") == std::string::npos) return s;
  std::string quoted = "\"";
  for (char c : s) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// Declared ahead because frames and tables recurse into each other.
void CsvOfFrame(QTextFrame* frame, std::string& out);

// The rows of a table, one CSV line each; a cell holding a table of its own
// gives that table's lines instead.
void CsvOfTable(QTextTable* table, std::string& out) {
  // A cell spanning several columns is written once, at its first column. The columns it covers
  // add no field, so a "Total" cell with colspan 3 is followed directly by the next real cell. A
  // nested table's lines go out before the line of the row that holds it. A row whose own text is
  // all blank, such as the one wrapping the header table, is dropped.
  for (int r = 0; r < table->rows(); ++r) {
    std::string line;
    bool any = false;
    for (int c = 0; c < table->columns(); ++c) {
      QTextTableCell cell = table->cellAt(r, c);
      if (cell.column() != c || cell.row() != r) continue;  // covered by a span
      QString text;
      for (auto it = cell.begin(); !it.atEnd(); ++it) {
        if (it.currentFrame()) {
          CsvOfFrame(it.currentFrame(), out);
        } else {
          if (!text.isEmpty()) text += ' ';
          text += it.currentBlock().text();
        }
      }
      line += (c ? "," : "") + CsvField(text);
      any = any || !text.trimmed().isEmpty();
    }
    if (any) out += line + "\r\n";
  }
}

// Text outside tables, such as headings and notes, becomes a one-field line. Blank blocks are
// skipped.
void CsvOfFrame(QTextFrame* frame, std::string& out) {
  for (auto it = frame->begin(); !it.atEnd(); ++it) {
    if (auto* table = qobject_cast<QTextTable*>(it.currentFrame()))
      CsvOfTable(table, out);
    else if (it.currentFrame())
      CsvOfFrame(it.currentFrame(), out);
    else if (!it.currentBlock().text().trimmed().isEmpty())
      out += CsvField(it.currentBlock().text()) + "\r\n";
  }
}

// Page 0 keeps the given name. Page index 1 of "out/rep.png" becomes "out/rep-2.png" in the same
// folder.
std::string ImageFileName(const std::string& fileName, int page) {
  if (page == 0) return fileName;
  std::filesystem::path p(fileName);
  return (p.parent_path() / (p.stem().string() + "-" + std::to_string(page + 1) +
                             p.extension().string()))
      .string();
}

}  // namespace

// Parentheses are used only when RoundTo(value, -2) is nonzero. A negative that rounds to zero is
// formatted as it is.
std::string FormatReportMoney(double value) {
  if (value < 0 && RoundTo(value, -2) != 0) return "(" + FormatAmount(2, false, "", -value) + ")";
  return FormatAmount(2, false, "", value);
}

// Only the pointer is stored. The dataset's cursor is moved during Render and must still be valid
// then.
void TReport::AddDataSet(const std::string& name, TMemDataSet* dataSet, const std::string& title,
                         std::vector<TSpreadsheetColumn> columns) {
  dataSets_.push_back({name, dataSet, title, std::move(columns)});
}

// Setting the same section name again replaces the earlier table.
void TReport::SetCodeWords(const std::string& name, std::map<std::string, std::string> words) {
  codeWords_[name] = std::move(words);
}

void TReport::SetVariable(const std::string& name, const std::string& value) {
  variables_[name] = value;
}

// On failure layout_ stays as it was, and ReadFileCapped reports the reason into error_. Files
// over file_cap::kReportLayout are not read.
bool TReport::LoadLayoutFromFile(const std::string& fileName) {
  std::string text;
  if (ReadFileCapped(fileName, file_cap::kReportLayout, text, &error_) != TCappedRead::Read)
    return false;
  layout_ = std::move(text);
  return true;
}

// Variables go in first. ReportDate and ReportTime are filled from Now() only when the caller has
// not set them.
bool TReport::Render(std::string& bodyHtml, std::string& footerHtml) {
  mu::data context{mu::data::type::object};
  for (const auto& [name, value] : variables_) context.set(name, value);
  // Year first and a 24-hour clock: read the same way in every language.
  if (!variables_.count("ReportDate")) context.set("ReportDate", FormatDateTime("yyyy-mm-dd", Now(), '-'));
  if (!variables_.count("ReportTime")) context.set("ReportTime", FormatDateTime("hh:nn", Now(), '-'));

  for (const auto& [name, dataSet, title, columns] : dataSets_) {
    // An unnamed, null or inactive dataset adds no key at all. Its sections render nothing, and no
    // Totals row appears.
    if (name.empty() || !dataSet || !dataSet->Active()) continue;
    mu::data rows{mu::data::type::list};
    std::vector<double> sums(dataSet->Fields().size(), 0);
    // The cursor is walked from First to Eof. The saved position is put back afterwards only when
    // it was positive.
    const int recNo = dataSet->RecNo();
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
      mu::data row{mu::data::type::object};
      for (size_t i = 0; i < dataSet->Fields().size(); ++i) {
        const TField& f = *dataSet->Fields()[i];
        row.set(f.FieldName(), FieldText(f));
        if (IsNumeric(f.DataType())) sums[i] += f.AsFloat();
      }
      rows.push_back(row);
    }
    if (recNo > 0) dataSet->SetRecNo(recNo);
    mu::data totals{mu::data::type::object};
    for (size_t i = 0; i < dataSet->Fields().size(); ++i)
      if (IsNumeric(dataSet->Fields()[i]->DataType()))
        totals.set(dataSet->Fields()[i]->FieldName(), NumberText(sums[i]));
    context.set(name, rows);
    // Totals is set even when the dataset has no rows, with "0" for each numeric field, so a
    // layout's total row still prints.
    context.set(name + "Totals", totals);
  }

  // Empty text stays empty so null values leave blank cells rather than 0.00.
  context.set("money", Formatter([](const std::string& t) {
                return t.empty() ? t : FormatReportMoney(ParseNumber(t));
              }));
  context.set("decimals4", Formatter([](const std::string& t) {
                return t.empty() ? t : FormatPrice(4, false, "", ParseNumber(t));
              }));
  context.set("price", Formatter(PriceText));
  context.set("date", Formatter([](const std::string& t) { return DateText(t, "yyyy-mm-dd"); }));
  context.set("datetime",
              Formatter([](const std::string& t) { return DateText(t, "yyyy-mm-dd hh:nn"); }));
  // 0 gives the first word and any other number the second. Text that does not parse also counts
  // as 0.
  context.set("side", Formatter([](const std::string& t) {
                return t.empty() ? t : ParseNumber(t) == 0 ? std::string("卖") : std::string("买");
              }));
  context.set("sum", FieldArithmetic(false));
  context.set("diff", FieldArithmetic(true));
  // The first word names the field and the rest is the text to render. If the field's value is
  // empty or parses as 0, nothing prints. For example, BillId "0" blanks the cell, and with no
  // rest nothing prints either.
  context.set("present", mu::lambda2{[](const std::string& text, const mu::renderer& render) {
                const std::string trimmed = Trim(text);
                const size_t gap = trimmed.find_first_of(" \t\r\n");
                const std::string field = trimmed.substr(0, gap);
                const std::string value = Trim(render("{{" + field + "}}"));
                double number = 0;
                if (value.empty() || (TryStrToFloat(value, number) && number == 0)) return std::string();
                return gap == std::string::npos ? std::string() : render(trimmed.substr(gap + 1));
              }});
  // captions_ is read when the layout is rendered, not when this is set. The key is the text up to
  // the first space. With no caption for it, the words after that space print, or nothing when
  // there are none.
  context.set("caption", mu::lambda{[this](const std::string& text) {
                const std::string trimmed = Trim(text);
                const size_t gap = trimmed.find(' ');
                const auto it = captions_.find(trimmed.substr(0, gap));
                if (it != captions_.end()) return it->second;
                return gap == std::string::npos ? std::string() : trimmed.substr(gap + 1);
              }});
  for (const auto& [words, table] : codeWords_)
    context.set(words, Formatter([&table = table](const std::string& code) {
                  auto it = table.find(code);
                  return it == table.end() ? code : it->second;
                }));

  const std::string& layout = layout_.empty() ? BuiltInReportLayout() : layout_;
  // Without the marker the whole layout is the body and the footer is empty.
  size_t marker = layout.find(kFooterMarker);
  std::string parts[2] = {layout.substr(0, marker),
                          marker == std::string::npos ? "" : layout.substr(marker + std::strlen(kFooterMarker))};
  std::string* outs[2] = {&bodyHtml, &footerHtml};
  for (int i = 0; i < 2; ++i) {
    mu::mustache tmpl{parts[i]};
    if (!tmpl.is_valid()) {
      error_ = "Report layout: " + tmpl.error_message();
      return false;
    }
    *outs[i] = tmpl.render(context);
    // Checked again after rendering, because render errors are reported through the same validity
    // state as parse errors.
    if (!tmpl.is_valid()) {
      error_ = "Report layout: " + tmpl.error_message();
      return false;
    }
  }
  return true;
}

bool TReport::FormatFromFileName(const std::string& fileName, TReportFormat& format) {
  // The extension is compared in upper case, so "Rep.Pdf" picks Pdf. A name with no extension
  // matches nothing.
  std::string ext = UpperCase(std::filesystem::path(fileName).extension().string());
  static const std::pair<const char*, TReportFormat> kinds[] = {
      {".HTML", TReportFormat::Html}, {".HTM", TReportFormat::Html}, {".PDF", TReportFormat::Pdf},
      {".CSV", TReportFormat::Csv},   {".TXT", TReportFormat::Text}, {".PNG", TReportFormat::Png},
      {".JPG", TReportFormat::Jpeg},  {".JPEG", TReportFormat::Jpeg}, {".XLSX", TReportFormat::Xlsx}};
  for (const auto& [e, f] : kinds)
    if (ext == e) {
      format = f;
      return true;
    }
  return false;
}

bool TReport::Export(const std::string& fileName, TReportFormat format) {
  // Every format but XLSX goes through Qt text layout and painting, so a Qt application object
  // must exist. It is checked up front for every format.
  if (!QGuiApplication::instance()) {
    error_ = "Report export needs the application object";
    return false;
  }
  // The spreadsheet skips the layout entirely, and pageCount_ keeps its previous value.
  if (format == TReportFormat::Xlsx) {
    std::vector<TSpreadsheetSheet> sheets;
    for (const auto& [name, dataSet, title, columns] : dataSets_)
      if (!name.empty() && dataSet && dataSet->Active())
        sheets.push_back({title.empty() ? name : title, dataSet, columns});
    return WriteSpreadsheet(fileName, sheets, error_);
  }
  std::string body, footer;
  if (!Render(body, footer)) return false;
  TReportPages report(body, footer);
  TReportPages::Impl& pages = *report.impl_;
  // Recorded before any file is written, so it is set even when writing fails.
  pageCount_ = pages.PageCount();

  auto writeText = [&](const std::string& text) { return WriteFileAtomic(fileName, text, &error_); };
  switch (format) {
    case TReportFormat::Html:
      // The title comes from the <title> that QTextDocument parsed. The rendered body still
      // carries its own title and style elements.
      return writeText("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" +
                       pages.Body().metaInformation(QTextDocument::DocumentTitle).toStdString() +
                       "</title></head><body>\n" + body + "\n<div class=\"page-footer\">\n" +
                       footer + "\n</div></body></html>\n");
    case TReportFormat::Text:
      return writeText(report.PlainText());
    case TReportFormat::Csv: {
      std::string csv;
      CsvOfFrame(pages.Body().rootFrame(), csv);
      CsvOfFrame(pages.Footer().rootFrame(), csv);
      return writeText(csv);
    }
    case TReportFormat::Pdf: {
      // Written beside the target first, then renamed over it.
      std::string tmp = fileName + ".tmp";
      {
        QPdfWriter writer(QString::fromStdString(tmp));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Layout pixels are scaled by 300 / 96 = 3.125 to reach printer dots.
        writer.setResolution(300);
        writer.setCreator("Corvanta");
        QPainter painter;
        if (!painter.begin(&writer)) {
          error_ = "Cannot write \"" + fileName + "\"";
          return false;
        }
        painter.scale(writer.resolution() / kLayoutDpi, writer.resolution() / kLayoutDpi);
        for (int i = 0; i < pages.PageCount(); ++i) {
          // Every page after the first starts with newPage.
          if (i) writer.newPage();
          pages.Paint(painter, i);
        }
        painter.end();
      }
      if (std::rename(tmp.c_str(), fileName.c_str()) != 0) {
        std::remove(tmp.c_str());
        error_ = "Cannot write \"" + fileName + "\"";
        return false;
      }
      return true;
    }
    case TReportFormat::Xlsx:
      break;  // written from the datasets above, without rendering
    case TReportFormat::Png:
    case TReportFormat::Jpeg: {
      constexpr double dpi = 150;
      // 210 / 25.4 × 150 ≈ 1240.2 and 297 / 25.4 × 150 ≈ 1753.9, truncated to 1240 × 1753 pixels.
      // The painter then scales by 150 / 96 = 1.5625.
      const QSize size(static_cast<int>(kPageWidthMm / 25.4 * dpi),
                       static_cast<int>(kPageHeightMm / 25.4 * dpi));
      for (int i = 0; i < pages.PageCount(); ++i) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(dpi / kLayoutDpi, dpi / kLayoutDpi);
        pages.Paint(painter, i);
        painter.end();
        std::string name = ImageFileName(fileName, i);
        std::string tmp = name + ".tmp";
        // The first page that fails stops the export. Pages written before it stay on disk.
        if (!image.save(QString::fromStdString(tmp), format == TReportFormat::Png ? "PNG" : "JPG") ||
            std::rename(tmp.c_str(), name.c_str()) != 0) {
          std::remove(tmp.c_str());
          error_ = "Cannot write \"" + name + "\"";
          return false;
        }
      }
      return true;
    }
  }
  return false;
}
