/*
 * A formula editor dialog. The source sits beside a list of the language's names and a read-only
 * memo that shows either a name's help or the compile verdict. The name box, title box and
 * price-bar check box mirror header lines of the text in both directions: text changes refresh the
 * boxes through ReadHeaderBoxes, and edits in a box rewrite the text through WriteHeader, with
 * syncing_ stopping the echo. Whole-text rewrites go through ReplaceText so they stay one undoable
 * step. On confirm the text loses its empty lines and is offered to OnConfirm, which can keep the
 * dialog open.
 */
#include "chart/dialogs/UEditFunc1.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QVBoxLayout>

#include <algorithm>

#include "Public/UStrings.h"
#include "chart/dialogs/UDialogParts.h"
#include "formula/UFormulaCheck.h"
#include "formula/UFormulaEditing.h"
#include "formula/UFormulaHelp.h"
#include "formula/UFunclist.h"
#include "ui/account/UAccountDialogs.h"

namespace {
constexpr const char* kName = "TECHNAME";
constexpr const char* kTitle = "TECHTITLE";
constexpr const char* kDrawK = "DRAWK";

// The function table's names and the help's, upper case, sorted, once each.
QStringList ListedNames(const TFunclist& functions) {
  // Names are upper-cased before sorting, so std::unique, which only drops adjacent equal entries,
  // removes names that the help and the table both give or that differ only in case; "ma" and "MA"
  // end up as one "MA".
  std::vector<std::string> names = FormulaHelpNames();
  for (int i = 0; i < functions.Count(); ++i) names.push_back(functions.Entry(i).Name);
  for (std::string& name : names) name = UpperCase(name);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  QStringList list;
  for (const std::string& name : names) list << QText(name);
  return list;
}
}  // namespace

TEditFunc1::TEditFunc1(const std::string& source, const TFunclist& functions,
                       const std::string& formulaFile, TSYSResources* resources, QWidget* parent)
    : QDialog(parent), resources_(resources), functions_(functions) {
  setObjectName("TEditFunc1");
  setWindowTitle(QStringLiteral("公式编辑器"));

  name_ = new QLineEdit(this);
  name_->setObjectName("edtName");
  title_ = new QLineEdit(this);
  title_->setObjectName("edtTitle");
  drawK_ = new QCheckBox(QStringLiteral("显示K线"), this);
  drawK_->setObjectName("chkDrawK");
  QLabel* nameLabel = NamedLabel(QStringLiteral("名称:"), "lblName", this);
  QLabel* titleLabel = NamedLabel(QStringLiteral("标题:"), "lblTitle", this);
  nameLabel->setBuddy(name_);
  titleLabel->setBuddy(title_);
  auto* header = new QHBoxLayout;
  header->addWidget(nameLabel);
  header->addWidget(name_, 1);
  header->addWidget(titleLabel);
  header->addWidget(title_, 2);
  header->addWidget(drawK_);

  source_ = new QPlainTextEdit(this);
  source_->setObjectName("mmoSource");
  source_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  source_->setLineWrapMode(QPlainTextEdit::NoWrap);
  names_ = new QListWidget(this);
  names_->setObjectName("lstFunctions");
  names_->addItems(ListedNames(functions));
  help_ = new QPlainTextEdit(this);
  help_->setObjectName("mmoHelp");
  help_->setReadOnly(true);
  auto* side = new QSplitter(Qt::Vertical, this);
  side->addWidget(names_);
  side->addWidget(help_);
  side->setStretchFactor(0, 3);
  side->setStretchFactor(1, 2);
  auto* split = new QSplitter(Qt::Horizontal, this);
  split->addWidget(source_);
  split->addWidget(side);
  split->setStretchFactor(0, 3);
  split->setStretchFactor(1, 2);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* upper = CommandButton(QStringLiteral("大写"), "btnUpper", this);
  QPushButton* compile = CommandButton(QStringLiteral("编译"), "btnCompile", this);
  AddNamedButton(*buttons, QStringLiteral("确定"), "btnOK", QDialogButtonBox::AcceptRole);
  AddNamedButton(*buttons, QStringLiteral("取消"), "btnCancel", QDialogButtonBox::RejectRole);
  // Enter belongs to the text; Ctrl+Enter confirms.
  for (QAbstractButton* b : buttons->buttons()) static_cast<QPushButton*>(b)->setAutoDefault(false);
  auto* ok = new QAction(this);
  // Both the main Return key and the keypad Enter are bound, so either one with Ctrl confirms.
  ok->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  addAction(ok);
  status_ = new QStatusBar(this);
  status_->setObjectName("stbCaret");
  status_->setSizeGripEnabled(false);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(header);
  layout->addWidget(split, 1);
  layout->addLayout(ButtonRow(*buttons, {upper, compile}));
  layout->addWidget(status_);
  resize(860, 560);
  TranslateCaptions(resources_, *this);
  // The file name is added after the captions are translated; an empty formulaFile leaves the
  // title as it is.
  if (!formulaFile.empty()) setWindowTitle(windowTitle() + " - " + QText(formulaFile));

  connect(upper, &QPushButton::clicked, this, [this] { UpperCaseText(); });
  connect(compile, &QPushButton::clicked, this, [this] { Compile(); });
  connect(ok, &QAction::triggered, this, &TEditFunc1::accept);
  connect(buttons, &QDialogButtonBox::accepted, this, &TEditFunc1::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(names_, &QListWidget::currentTextChanged, this, [this](const QString& n) { ShowHelp(n); });
  // Every text change, including those made by ReplaceText, re-reads the header boxes; while
  // WriteHeader runs, syncing_ makes this a no-op.
  connect(source_, &QPlainTextEdit::textChanged, this, [this] { ReadHeaderBoxes(); });
  connect(source_, &QPlainTextEdit::cursorPositionChanged, this, [this] { ShowCaret(); });
  // textEdited fires only for user typing, not for setText, so ReadHeaderBoxes filling this box
  // does not loop back into WriteHeader.
  connect(name_, &QLineEdit::textEdited, this, [this](const QString& v) { WriteHeader(kName, v); });
  connect(title_, &QLineEdit::textEdited, this,
          [this](const QString& v) { WriteHeader(kTitle, v); });
  // clicked, unlike toggled, is not emitted by setChecked, so ReadHeaderBoxes can set the box
  // without rewriting the text.
  connect(drawK_, &QCheckBox::clicked, this, [this](bool on) {
    WriteHeader(kDrawK, on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
  });

  // The incoming source is upper-cased outside quotes once. setPlainText then fires textChanged,
  // and the already connected ReadHeaderBoxes fills the boxes from the header.
  SetText(UpperCaseOutsideQuotes(source));
  ShowCaret();
  source_->setFocus();
}

std::string TEditFunc1::Text() const {
  return CrLfText(source_->toPlainText());
}

void TEditFunc1::SetText(const std::string& text) {
  source_->setPlainText(EditorText(text));
}

void TEditFunc1::UpperCaseText() {
  // ReplaceText rather than SetText keeps the change undoable, since setPlainText clears the undo
  // history, and keeps the caret in place.
  ReplaceText(UpperCaseOutsideQuotes(Text()));
}

bool TEditFunc1::Compile() {
  // The verdict overwrites whatever help the memo showed; "测试通过" is used only when the resources
  // give no CompileOK text.
  const TFormulaCheck check = CheckFormulaText(Text(), true);
  help_->setPlainText(CheckVerdict(resources_, *this, check, "测试通过"));
  return check.Ok;
}

void TEditFunc1::ShowHelp(const QString& name) {
  std::string entry = FormulaHelpEntry(name.toStdString());
  // The help's own entry wins; the function table's Help is used only when the help has nothing
  // for that name.
  if (entry.empty())
    if (const TFuncEntry* f = functions_.Find(name.toStdString())) entry = f->Help;
  // An unknown name gives an empty entry and so clears the memo.
  help_->setPlainText(EditorText(entry).trimmed());
}

QString TEditFunc1::HelpText() const {
  return help_->toPlainText();
}

QString TEditFunc1::CaretText() const {
  return status_->currentMessage();
}

void TEditFunc1::accept() {
  // Empty lines are removed before the check, so OnConfirm judges exactly the text the editor
  // keeps. With no OnConfirm set, the text is accepted unchecked.
  const std::string text = WithoutEmptyLines(Text());
  std::string error;
  if (OnConfirm && !OnConfirm(text, error)) {
    // On refusal the error goes to the help memo and the dialog stays open; the editor keeps its
    // empty lines because SetText is not reached.
    help_->setPlainText(FormText(resources_, *this, "CompileFailed", "代码错误") + "\n" +
                        QText(error));
    return;
  }
  // Writing the stripped text back makes Text() after exec return what OnConfirm accepted.
  SetText(text);
  QDialog::accept();
}

void TEditFunc1::ReadHeaderBoxes() {
  if (syncing_) return;
  const std::string text = Text();
  // A box being typed in keeps its own text.
  if (!name_->hasFocus()) name_->setText(QText(HeaderValue(text, kName)));
  if (!title_->hasFocus()) title_->setText(QText(HeaderValue(text, kTitle)));
  // The check box has no focus exception: only a header value matching "TRUE" checks it.
  drawK_->setChecked(SameText(HeaderValue(text, kDrawK), "TRUE"));
}

void TEditFunc1::WriteHeader(const char* key, const QString& value) {
  // syncing_ blocks ReadHeaderBoxes during the rewrite, so the rewrite's textChanged does not push
  // values back into the boxes. The value is trimmed and upper-cased before it enters the header.
  syncing_ = true;
  ReplaceText(WithHeaderValue(Text(), key, UpperCase(Trim(value.toStdString()))));
  syncing_ = false;
}

void TEditFunc1::ReplaceText(const std::string& text) {
  // One undoable step, the caret staying where it was.
  const int position = source_->textCursor().position();
  QTextCursor cursor(source_->document());
  cursor.select(QTextCursor::Document);
  cursor.insertText(EditorText(text));
  // characterCount includes the closing paragraph separator, so characterCount() - 1 is the last
  // valid caret position. If the caret was at 50 and the new text has 30 characters,
  // characterCount is 31 and the caret lands at 30.
  cursor.setPosition(std::min(position, source_->document()->characterCount() - 1));
  source_->setTextCursor(cursor);
}

void TEditFunc1::ShowCaret() {
  const QTextCursor cursor = source_->textCursor();
  // Block number and position in block are zero-based, so both get one added; the very start of
  // the text reads 行:1 列:1.
  status_->showMessage(FormText(resources_, *this, "Caret", "行:%1  列:%2")
                           .arg(cursor.blockNumber() + 1)
                           .arg(cursor.positionInBlock() + 1));
}
