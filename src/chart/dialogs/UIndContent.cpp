/*
 * A modal dialog that edits an indicator's formula text in a memo and can check it with "编译". The
 * verdict appears under the memo, in red when the check fails. Text arrives as CR LF, is edited as
 * LF lines and is returned as CR LF. The static Edit runs the dialog and writes the text back only
 * when it is accepted.
 */
#include "chart/dialogs/UIndContent.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "chart/dialogs/UDialogParts.h"
#include "formula/UFormulaCheck.h"
#include "ui/account/UAccountDialogs.h"

TfrmIndContent::TfrmIndContent(const QString& caption, const std::string& text,
                               TSYSResources* resources, QWidget* parent)
    : QDialog(parent), resources_(resources) {
  setObjectName("TfrmIndContent");
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("mmoContent");
  memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setPlainText(EditorText(text));
  result_ = new QLabel(this);
  result_->setObjectName("lblResult");
  result_->setWordWrap(true);
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* compile = CommandButton(QStringLiteral("编译"), "btnCompile", this);
  AddNamedButton(*buttons, QStringLiteral("确定"), "btnOK", QDialogButtonBox::AcceptRole);
  AddNamedButton(*buttons, QStringLiteral("取消"), "btnCancel", QDialogButtonBox::RejectRole);
  // Enter belongs to the memo; Ctrl+Enter confirms.
  for (QAbstractButton* b : buttons->buttons()) static_cast<QPushButton*>(b)->setAutoDefault(false);
  connect(compile, &QPushButton::clicked, this, [this] { Compile(); });
  // Confirming, by button or shortcut, does not compile the text; only "编译" checks it.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* ok = new QAction(this);
  ok->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  connect(ok, &QAction::triggered, this, &QDialog::accept);
  addAction(ok);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_, 1);
  layout->addWidget(result_);
  layout->addLayout(ButtonRow(*buttons, {compile}));
  resize(560, 420);
  TranslateCaptions(resources_, *this);
  // Set last, so the caller's caption is the one shown whatever TranslateCaptions did.
  setWindowTitle(caption);
}

std::string TfrmIndContent::Text() const {
  return CrLfText(memo_->toPlainText());
}

bool TfrmIndContent::Compile() {
  const TFormulaCheck check = CheckFormulaText(Text(), false);
  result_->setText(CheckVerdict(resources_, *this, check, "编译通过"));
  QPalette palette = result_->palette();
  // On success the colour returns to the palette's normal text colour, so the red from an earlier
  // failure does not stay after a later passing check.
  palette.setColor(QPalette::WindowText, check.Ok ? palette.color(QPalette::Text) : Qt::red);
  result_->setPalette(palette);
  return check.Ok;
}

QString TfrmIndContent::ResultText() const {
  return result_->text();
}

bool TfrmIndContent::Edit(const QString& caption, std::string& text, TSYSResources* resources,
                          QWidget* parent) {
  TfrmIndContent dialog(caption, text, resources, parent);
  // On cancel `text` is left untouched.
  if (dialog.exec() != QDialog::Accepted) return false;
  text = dialog.Text();
  return true;
}
