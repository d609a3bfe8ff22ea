/*
 * Lays out the About dialog, with a picture and three name labels above a statement browser and a
 * single exit button, and translates it once built. Fill then loads the profile's image, names and
 * statement, plus the version embedded in the executable. Open is Fill followed by a modal exec.
 * Fill can be called without Open to update the contents without running the dialog.
 */
#include "ui/account/UAbout.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "Public/UAppFolder.h"
#include "Public/USoftDistribution.h"
#include "Public/UStrings.h"
#include "ui/UQtTranslate.h"
#include "ui/account/UAccountDialogs.h"

TfrmAbout::TfrmAbout(TSYSResources& resources, std::string executable, QWidget* parent)
    : QDialog(parent), executable_(std::move(executable)) {
  setObjectName("TfrmAbout");
  picture_ = NamedLabel(QString(), "imgPicture", this);
  picture_->setAlignment(Qt::AlignCenter);
  softName_ = NamedLabel(QString(), "lblSoftName", this);
  compName_ = NamedLabel(QString(), "lblCompName", this);
  version_ = NamedLabel(QString(), "lblVersion", this);
  // Tag 99 keeps these captions, which Fill sets from the profile, from being replaced when
  // TranslateWidget runs or the language changes.
  for (QLabel* label : {softName_, compName_, version_}) SetTranslateTag(*label, 99);
  QFont big = softName_->font();
  big.setPointSizeF(big.pointSizeF() * 1.4);
  big.setBold(true);
  softName_->setFont(big);
  statement_ = new QTextBrowser(this);
  statement_->setObjectName("pnlStatement");
  // Links in the statement are followed neither inside the browser nor in an external program.
  statement_->setOpenExternalLinks(false);
  statement_->setOpenLinks(false);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* exit =
      AddNamedButton(*buttons, QStringLiteral("退出"), "btnExit", QDialogButtonBox::AcceptRole);
  exit->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* names = new QVBoxLayout;
  names->addWidget(softName_);
  names->addWidget(compName_);
  names->addWidget(version_);
  names->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(picture_);
  top->addLayout(names, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(statement_, 1);
  layout->addWidget(buttons);
  resize(520, 400);
  // Translation runs last because it finds the children by their object names, so all of them must
  // exist first.
  TranslateWidget(resources, *this);
}

QString TfrmAbout::VersionLine(const std::string& versionText) {
  TStrings parts;
  SplitString(versionText, ".", parts, true);
  if (parts.size() != 4) return {};
  int64_t v[4];
  for (int i = 0; i < 4; ++i)
    if (!TryStrToInt(parts[i], v[i]) || v[i] < 0) return {};
  return QString::asprintf("Version: %d.%d%d Build %d", int(v[0]), int(v[1]), int(v[2]), int(v[3]));
}

void TfrmAbout::Fill(const TSoftDistribution& profile) {
  setWindowTitle(QApplication::applicationDisplayName());
  const auto& image = profile.CompTitleImage;
  QImage picture = QImage::fromData(reinterpret_cast<const uchar*>(image.Bytes.data()),
                                    static_cast<int>(image.Bytes.size()));
  picture_->setPixmap(QPixmap::fromImage(picture));
  // Empty or unreadable image bytes give a null image, and the picture label is hidden rather than
  // left as a blank space.
  picture_->setVisible(!picture.isNull());
  softName_->setText(QString::fromStdString(profile.SoftName));
  compName_->setText(QString::fromStdString(profile.CompShortName));
  version_->setText(VersionLine(GetFileVersionText(executable_)));
  // Simple HTML: the statement may carry tags of its own.
  statement_->setHtml(QString::fromStdString(profile.Statement()));
}

void TfrmAbout::Open(const TSoftDistribution& profile) {
  Fill(profile);
  exec();
}
