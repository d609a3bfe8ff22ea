/*
 * Shows a list of note strings as editable text, one memo line per string, with a status label
 * under it, and hands the edited lines back through the caller's OnSave callback. The constructor
 * lays out the memo, status label and buttons, then translates captions and prefixes the formula
 * file to the title. Notes splits the memo back into strings; Save passes them to OnSave and shows
 * the returned text, in red on failure. Clear empties both memo and status.
 */
#include "chart/dialogs/UNotes.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "chart/dialogs/UDialogParts.h"
#include "ui/account/UAccountDialogs.h"

TNotes::TNotes(const std::vector<std::string>& notes, const std::string& formulaFile,
               TSYSResources* resources, QWidget* parent)
    : QDialog(parent), resources_(resources) {
  setObjectName("TNotes");
  setWindowTitle(QStringLiteral("指标用法"));
  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("mmoNotes");
  QStringList lines;
  for (const std::string& note : notes) lines << QText(note);
  memo_->setPlainText(lines.join('\n'));
  status_ = new QLabel(this);
  status_->setObjectName("lblStatus");
  status_->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* clear = CommandButton(QStringLiteral("清除"), "btnClear", this);
  QPushButton* save = CommandButton(QStringLiteral("保存"), "btnSave", this);
  AddNamedButton(*buttons, QStringLiteral("关闭"), "btnClose", QDialogButtonBox::RejectRole);
  // Auto-default is turned off on the box's buttons so none of them becomes the default button
  // that Enter would press.
  for (QAbstractButton* b : buttons->buttons()) static_cast<QPushButton*>(b)->setAutoDefault(false);
  connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
  connect(save, &QPushButton::clicked, this, [this] { Save(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memo_, 1);
  layout->addWidget(status_);
  layout->addLayout(ButtonRow(*buttons, {clear, save}));
  resize(520, 360);
  TranslateCaptions(resources_, *this);
  // Runs after TranslateCaptions, so the file path is prepended to the caption as it stands once
  // translation has run.
  setWindowTitle(QText(formulaFile) + windowTitle());
}

std::vector<std::string> TNotes::Notes() const {
  std::vector<std::string> notes;
  // Splitting keeps empty parts, so an empty memo still yields one empty string and a trailing
  // newline adds an empty last line.
  for (const QString& line : memo_->toPlainText().split('\n')) notes.push_back(line.toStdString());
  return notes;
}

void TNotes::Clear() {
  memo_->clear();
  status_->clear();
}

bool TNotes::Save() {
  std::string result;
  // With no OnSave set, saving counts as success and the status shows the empty result.
  const bool ok = !OnSave || OnSave(Notes(), result);
  status_->setText(QText(result));
  QPalette palette = status_->palette();
  // Success uses the palette's normal text colour; failure uses red.
  palette.setColor(QPalette::WindowText, ok ? palette.color(QPalette::Text) : Qt::red);
  status_->setPalette(palette);
  return ok;
}

QString TNotes::StatusText() const {
  return status_->text();
}
