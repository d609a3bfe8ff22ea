/*
 * Builds the frameless log-in dialog. CreateControls puts the log-in fields, the side column, the
 * home-page link, a progress bar and an option panel into one body grid; the option panel shares
 * row 0 with the fields and side column, and ShowOptions swaps them. FillFromConfiguration fills
 * the controls from the client configuration and the distribution profile and loads the chosen
 * language. Login checks the input, writes the proxy settings and calls the core's LoginAccount
 * and then LoadInitData, saving the user settings in between, and accepts the dialog on success.
 * The register and agreement dialogs are process-wide slots that every form reads when it is
 * built.
 */
#include "app/UloginX.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "Public/UClientConfig.h"
#include "Public/UFiles.h"
#include "Public/ULog.h"
#include "Public/USYSResources.h"
#include "Public/USoftDistribution.h"
#include "Public/UStrings.h"
#include "Public/UUserInteraction.h"
#include "app/UTerminalApp.h"
#include "client/UAppDM.h"
#include "client/UFileProblems.h"
#include "client/UClientTrading.h"
#include "ui/UQtTranslate.h"

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}
std::string S(const QString& text) {
  return text.toStdString();
}

// Both slots are empty until SetRegisterDialog or SetAgreementDialog fills them.
// FillFromConfiguration reads them in the constructor, so a slot set after a form exists does not
// change that form's link visibility or click handling.
TfrmLoginX::TRegisterDialog& RegisterDialog() {
  static TfrmLoginX::TRegisterDialog dialog;
  return dialog;
}
TfrmLoginX::TAgreementDialog& AgreementDialog() {
  static TfrmLoginX::TAgreementDialog dialog;
  return dialog;
}

// The index order matters: ApplyLanguage maps 0 to English, 1 to Simplified and 2 to Traditional,
// and FillFromConfiguration loops over exactly these three entries.
const char* const kLanguages[] = {"English", "简体中文", "繁體中文"};

QLabel* NewLabel(const char* name, const char* caption, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(name);
  return label;
}

// Tab focus lets the keyboard reach the link, so TClickFilter's Space and Enter handling can fire.
QLabel* NewLink(const char* name, const char* caption, QWidget* parent) {
  QLabel* link = NewLabel(name, caption, parent);
  link->setCursor(Qt::PointingHandCursor);
  link->setFocusPolicy(Qt::TabFocus);
  QFont font = link->font();
  font.setUnderline(true);
  link->setFont(font);
  return link;
}

// Runs `action` when the label is clicked, or when it has focus and Space or
// Enter is pressed.
class TClickFilter : public QObject {
 public:
  // The filter is a child of the label, so it is destroyed with the label and needs no other
  // owner.
  TClickFilter(QLabel* label, std::function<void()> action)
      : QObject(label), action_(std::move(action)) {
    label->installEventFilter(this);
  }
  // Returning true consumes the event, so the label itself never sees the click or key.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      action_();
      return true;
    }
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        action_();
        return true;
      }
    }
    return false;
  }

 private:
  std::function<void()> action_;
};

}  // namespace

void TfrmLoginX::SetRegisterDialog(TRegisterDialog dialog) {
  RegisterDialog() = std::move(dialog);
}
void TfrmLoginX::SetAgreementDialog(TAgreementDialog dialog) {
  AgreementDialog() = std::move(dialog);
}

TfrmLoginX::TfrmLoginX(TAppDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("frmLoginX");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setWindowTitle("登录");
  CreateControls();
  FillFromConfiguration();
  // Files refused at start-up are named once the window is up.
  QTimer::singleShot(0, this, [this] {
    TStrings refused = dm_.Config->RefusedFiles;
    // The language file is added when the resources refused it; an empty text shows nothing.
    if (dm_.Resources->FileRefused()) refused.push_back(dm_.Resources->FileName);
    const std::string text = RefusedFilesText(*dm_.Resources, refused);
    if (!text.empty()) ShowInfo(this, text);
  });
  // Sizing comes before centring, because the centring uses the final rect().
  FitToTexts();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TfrmLoginX::CreateControls() {
  const TSoftDistribution& profile = *dm_.Distribution;
  const std::string appPath = dm_.AppPath();
  // A missing or unreadable login.png leaves background_ null, which selects the painted gradient
  // and moves the name label from x=80 to x=16.
  background_ = QPixmap::fromImage(ReadPictureFile(appPath + "/login.png"));

  lblSoftName_ = NewLabel("lblSoftName", "", this);
  SetTranslateTag(*lblSoftName_, kUntranslatedTag);
  lblSoftName_->setText(Q(profile.SoftName));
  lblSoftName_->setGeometry(background_.isNull() ? 16 : 80, 10, 380, 30);
  lblSoftName_->setStyleSheet("color:#FFFFFF;font-size:15pt;font-weight:bold;");
  if (!profile.SoftName.empty()) QApplication::setApplicationDisplayName(Q(profile.SoftName));

  imgClose_ = NewLabel("imgClose", "", this);
  imgClose_->setPixmap(QPixmap(":/corvanta/app/close.png"));
  // This is only a first place; FitToTexts moves the icon again once the final width is known.
  imgClose_->setGeometry(kWidth - 30, 10, 20, 20);
  imgClose_->setCursor(Qt::PointingHandCursor);
  imgClose_->setToolTip("关闭");
  new TClickFilter(imgClose_, [this] { reject(); });

  // The log-in fields.
  pnLogin_ = new QWidget(this);
  pnLogin_->setObjectName("pnLogin");
  auto* grid = new QGridLayout(pnLogin_);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(10);
  grid->setVerticalSpacing(8);
  cmbtype_ = new QComboBox;
  cmbtype_->setObjectName("cmbtype");
  cmbUser_ = new QComboBox;
  cmbUser_->setObjectName("cmbUser");
  cmbUser_->setEditable(true);
  cmbUser_->setInsertPolicy(QComboBox::NoInsert);
  // textEdited fires only on user edits, so text set by code, such as Register's setEditText, is
  // not upper-cased here. The early return avoids setting the text again, and the cursor is
  // restored because setText moves it to the end.
  connect(cmbUser_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
    const QString upper = text.toUpper();
    if (upper == text) return;
    const int cursor = cmbUser_->lineEdit()->cursorPosition();
    cmbUser_->lineEdit()->setText(upper);
    cmbUser_->lineEdit()->setCursorPosition(cursor);
  });
  // Labels created with no parent are reparented when they are added to the layout.
  lblPwd_ = NewLabel("lblPwd", "密  码", nullptr);
  edtPwd_ = new QLineEdit;
  edtPwd_->setObjectName("edtPwd");
  edtPwd_->setEchoMode(QLineEdit::Password);
  grid->addWidget(NewLabel("lblType", "账户类型", nullptr), 0, 0);
  grid->addWidget(cmbtype_, 0, 1);
  grid->addWidget(NewLabel("lblUser", "帐  号", nullptr), 1, 0);
  grid->addWidget(cmbUser_, 1, 1);
  grid->addWidget(lblPwd_, 2, 0);
  grid->addWidget(edtPwd_, 2, 1);
  lblPwd_->setBuddy(edtPwd_);

  chbRemind_ = new QCheckBox("记住我?");
  chbRemind_->setObjectName("chbRemind");
  // It is ticked by default; Login keeps LastUser only while it is ticked and stores an empty name
  // otherwise.
  chbRemind_->setChecked(true);
  chbConfirm_ = new QCheckBox("同意入市协议");
  chbConfirm_->setObjectName("chbConfirm");
  lblConfirm_ = NewLink("lblConfirm", "《入市协议》", nullptr);
  // Each check on a row of its own: captions of every language fit.
  grid->addWidget(chbRemind_, 3, 0, 1, 2);
  auto* agreement = new QHBoxLayout;
  agreement->setSpacing(6);
  agreement->addWidget(chbConfirm_);
  agreement->addWidget(lblConfirm_);
  agreement->addStretch(1);
  grid->addLayout(agreement, 4, 0, 1, 2);

  btnLogin_ = new QPushButton("登录");
  btnLogin_->setObjectName("btnLogin");
  // As the default button, Enter in any field triggers Login; the other buttons turn off
  // autoDefault so Enter does not reach them.
  btnLogin_->setDefault(true);
  btnLogin_->setAutoDefault(true);
  btnOption_ = new QPushButton("设置");
  btnOption_->setObjectName("btnOption");
  btnOption_->setAutoDefault(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnLogin_);
  buttons->addWidget(btnOption_);
  grid->addLayout(buttons, 5, 1);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(6, 1);
  connect(btnLogin_, &QPushButton::clicked, this, &TfrmLoginX::Login);
  connect(btnOption_, &QPushButton::clicked, this, [this] { ShowOptions(true); });

  // The right column: language, registration, home page.
  pnSide_ = new QWidget(this);
  pnSide_->setObjectName("pnSide");
  auto* side = new QVBoxLayout(pnSide_);
  side->setContentsMargins(0, 0, 0, 0);
  side->setSpacing(12);
  cmblanguage_ = new QComboBox;
  cmblanguage_->setObjectName("cmblanguage");
  for (const char* language : kLanguages) cmblanguage_->addItem(QString::fromUtf8(language));
  cmblanguage_->setMinimumWidth(120);
  Label4_ = NewLink("Label4", "注册模拟帐号", nullptr);
  new TClickFilter(Label4_, [this] { Register(); });
  side->addWidget(cmblanguage_);
  side->addWidget(Label4_);
  side->addStretch(1);
  lblHomePage_ = NewLink("lblHomePage", "", this);
  SetTranslateTag(*lblHomePage_, kUntranslatedTag);
  lblHomePage_->setText(Q(profile.CompHomepage));
  lblHomePage_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  new TClickFilter(lblHomePage_, [this] { OpenUrl(dm_.Distribution->CompHomepage); });

  ProgressBar1_ = new QProgressBar(this);
  ProgressBar1_->setObjectName("ProgressBar1");
  ProgressBar1_->setFixedHeight(10);
  ProgressBar1_->setTextVisible(false);
  ProgressBar1_->hide();

  // The option panel, in place of the log-in fields and the side column while shown.
  pnOption_ = new QWidget(this);
  pnOption_->setObjectName("pnOption");
  pnOption_->setAutoFillBackground(true);
  auto* options = new QGridLayout(pnOption_);
  options->setContentsMargins(12, 8, 12, 8);
  options->setVerticalSpacing(6);
  options->setHorizontalSpacing(8);
  cmbNet_ = new QComboBox;
  cmbNet_->setObjectName("cmbNet");
  for (const char* line : {"自动选择", "电信线路", "联通线路"})
    cmbNet_->addItem(QString::fromUtf8(line));
  cmbServer_ = new QComboBox;
  cmbServer_->setObjectName("cmbServer");
  ComboBox1_ = new QComboBox;
  ComboBox1_->setObjectName("ComboBox1");
  // The index is stored as config.ProxyIs, 0 to 3; FillFromConfiguration falls back to 0 outside
  // that range.
  for (const char* type : {"None", "HTTP", "SOCKS4", "SOCKS5"}) ComboBox1_->addItem(type);
  Edit1_ = new QLineEdit;
  Edit1_->setObjectName("Edit1");
  Edit2_ = new QLineEdit;
  Edit2_->setObjectName("Edit2");
  // Five characters are enough for 65535; ReadProxyPort still checks the range.
  Edit2_->setMaxLength(5);
  Edit3_ = new QLineEdit;
  Edit3_->setObjectName("Edit3");
  Edit4_ = new QLineEdit;
  Edit4_->setObjectName("Edit4");
  Edit4_->setEchoMode(QLineEdit::Password);
  lblProxyPort_ = NewLabel("lblProxyPort", "端口", nullptr);
  lblProxyPort_->setBuddy(Edit2_);
  options->addWidget(NewLabel("lblNet", "网络线路", nullptr), 0, 0);
  options->addWidget(cmbNet_, 0, 1);
  options->addWidget(NewLabel("lblServer", "服务器", nullptr), 0, 2);
  options->addWidget(cmbServer_, 0, 3);
  options->addWidget(NewLabel("lblProxyType", "代理类型", nullptr), 1, 0);
  options->addWidget(ComboBox1_, 1, 1);
  options->addWidget(NewLabel("lblProxyHost", "代理地址", nullptr), 2, 0);
  options->addWidget(Edit1_, 2, 1);
  options->addWidget(lblProxyPort_, 2, 2);
  options->addWidget(Edit2_, 2, 3);
  options->addWidget(NewLabel("lblProxyUser", "用户名", nullptr), 3, 0);
  options->addWidget(Edit3_, 3, 1);
  options->addWidget(NewLabel("lblProxyPassword", "密码", nullptr), 3, 2);
  options->addWidget(Edit4_, 3, 3);
  auto* ok = new QPushButton("确定");
  ok->setObjectName("btnOptionOk");
  ok->setAutoDefault(false);
  options->addWidget(ok, 4, 3);
  options->setColumnStretch(1, 1);
  options->setColumnStretch(3, 1);
  options->setRowStretch(5, 1);
  connect(ok, &QPushButton::clicked, this, [this] { ShowOptions(false); });
  pnOption_->hide();

  // Below the drag band: the fields and the side column, the home page, the
  // progress bar. The window grows where a language's captions need it.
  auto* body = new QGridLayout(this);
  // The top margin keeps the controls below the drag band that paintEvent draws and
  // mousePressEvent reacts to.
  body->setContentsMargins(40, kDragBand + 12, 24, 8);
  body->setHorizontalSpacing(32);
  body->addWidget(pnLogin_, 0, 0);
  body->addWidget(pnSide_, 0, 1);
  // The option panel spans both columns of row 0, over the fields and the side column, and only
  // one of them is visible at a time.
  body->addWidget(pnOption_, 0, 0, 1, 2);
  body->addWidget(lblHomePage_, 1, 0, 1, 2, Qt::AlignRight);
  body->addWidget(ProgressBar1_, 2, 0, 1, 2);
  body->setColumnStretch(0, 1);
  body->setRowStretch(0, 1);
}

void TfrmLoginX::FitToTexts() {
  // The new captions' sizes, not the ones the layouts remember.
  for (QLayout* inner : findChildren<QLayout*>()) inner->invalidate();
  layout()->activate();
  const QSize least = layout()->totalMinimumSize().expandedTo(QSize(kWidth, kHeight));
  // The width is at least kWidth and the layout's minimum. The height is the largest of kHeight,
  // the minimum and the size hint. A fixed size stops the user from resizing.
  setFixedSize(least.width(), std::max(least.height(), layout()->totalSizeHint().height()));
  // The close icon follows the right edge, which may have grown.
  imgClose_->move(width() - 30, 10);
}

void TfrmLoginX::FillFromConfiguration() {
  const TClientConfig& config = *dm_.Config;
  const TSoftDistribution& profile = *dm_.Distribution;
  // Registration: a web page (type 1), our dialog (other types, once it
  // exists) or nothing (type 2).
  const bool canRegister = profile.UserRegType == 1
                               ? !profile.UserRegUrl.empty()
                               : profile.UserRegType != 2 && static_cast<bool>(RegisterDialog());
  Label4_->setVisible(canRegister);

  // When LanguageWord matches none of the three entries, index 1 (Simplified) stays selected; if
  // more than one matches, the last match wins.
  int language = 1;
  for (int i = 0; i < 3; ++i)
    if (LanguageWord(config.SYSResourceFile) == LanguageWord(kLanguages[i])) language = i;
  cmblanguage_->setCurrentIndex(language);
  // The language is applied once by hand before the signal is connected, so setting the initial
  // index does not load it twice. It also fills cmbtype_, which must hold its two items before the
  // index is set below.
  ApplyLanguage(language);
  connect(cmblanguage_, &QComboBox::currentIndexChanged, this, &TfrmLoginX::ApplyLanguage);
  // LastUserType 1 selects LIVE; any other value selects PRACTICE.
  cmbtype_->setCurrentIndex(config.LastUserType == 1 ? 1 : 0);

  for (const std::string& user : config.UserList) cmbUser_->addItem(Q(user));
  // MatchFixedString matches without regard to case. An empty LastUser, or one not in the list,
  // leaves no row selected and an empty edit text.
  const int remembered = cmbUser_->findText(Q(config.LastUser), Qt::MatchFixedString);
  cmbUser_->setCurrentIndex(config.LastUser.empty() ? -1 : remembered);
  if (remembered < 0) cmbUser_->setEditText("");
  // The keyboard starts in the account field; Tab moves on to the password.
  cmbUser_->setFocus();

  // Index 0 is automatic. Only named sites 1 to 5 are added, so a skipped slot shifts the later
  // indexes. A LastServer outside the list falls back to 0.
  cmbServer_->addItem("自动选择");
  for (int slot = 1; slot <= 5; ++slot)
    if (!profile.Site(slot).Name.empty()) cmbServer_->addItem(Q(profile.Site(slot).Name));
  cmbServer_->setCurrentIndex(
      config.LastServer >= 0 && config.LastServer < cmbServer_->count() ? config.LastServer : 0);
  cmbNet_->setCurrentIndex(config.LastNet >= 0 && config.LastNet <= 2 ? config.LastNet : 0);
  ComboBox1_->setCurrentIndex(config.ProxyIs >= 0 && config.ProxyIs <= 3 ? config.ProxyIs : 0);
  Edit1_->setText(Q(config.ProxyHost));
  // A stored port of 0 shows as "0" and is refused by ReadProxyPort at log-in.
  Edit2_->setText(QString::number(config.ProxyPort));
  Edit3_->setText(Q(config.ProxyUser));
  Edit4_->setText(Q(config.ProxyPassword));

  // An agreement that cannot be read offers no tick: its link, in red, opens
  // the reason, and the log-in stops on it.
  const TAgreement agreement = ReadAgreement(dm_.AppPath(), *dm_.Resources);
  // Readable shows the tick box and the link. Unreadable hides the tick box, shows the link in red
  // and blocks Login. Absent hides both, so Login asks for no tick.
  agreementUnreadable_ = agreement.State == TAgreementState::Unreadable;
  chbConfirm_->setVisible(agreement.State == TAgreementState::Readable);
  lblConfirm_->setVisible(agreement.State != TAgreementState::Absent);
  lblConfirm_->setToolTip(Q(agreement.Problem));
  SetRed(lblConfirm_, agreementUnreadable_);
  // With no agreement dialog the link gets the tick box's font, which drops the underline that
  // NewLink set.
  if (AgreementDialog())
    new TClickFilter(lblConfirm_, [this] { AgreementDialog()(dm_, this); });
  else
    lblConfirm_->setFont(chbConfirm_->font());  // nothing to open: plain text
}

void TfrmLoginX::FillAccountTypes() {
  // The current type is kept across a language switch; an empty box (-1) becomes 0.
  const int index = std::max(cmbtype_->currentIndex(), 0);
  TSYSResources& resources = *dm_.Resources;
  cmbtype_->clear();
  cmbtype_->addItem(Q(resources.GetText("", "PRACTICE", "PRACTICE")));
  cmbtype_->addItem(Q(resources.GetText("", "LIVE", "LIVE")));
  cmbtype_->setCurrentIndex(index);
}

void TfrmLoginX::ApplyLanguage(int index) {
  // Any index other than 1 or 2 loads English. The .lng file is reloaded, and then the Qt texts,
  // this form's captions and the account-type names follow it. The form is refitted once the body
  // layout exists.
  const char* word = index == 1 ? "Simplified" : index == 2 ? "Traditional" : "English";
  dm_.Resources->FileName = dm_.AppPath() + "/" + word + ".lng";
  dm_.Resources->LoadFromFile();
  UseQtTextsOf(word);
  TranslateWidget(*dm_.Resources, *this);
  FillAccountTypes();
  if (layout()) FitToTexts();
}

void TfrmLoginX::ShowOptions(bool show) {
  pnOption_->setVisible(show);
  pnLogin_->setVisible(!show);
  pnSide_->setVisible(!show);
  if (show)
    cmbNet_->setFocus();
  else
    edtPwd_->setFocus();
}

void TfrmLoginX::Register() {
  const TSoftDistribution& profile = *dm_.Distribution;
  if (profile.UserRegType == 1) {
    OpenUrl(profile.UserRegUrl);
    return;
  }
  std::string account;
  // Nothing changes when there is no dialog, when the dialog returns false, or when the account is
  // empty. On success the type is set to PRACTICE and the account text is put into both the
  // account and password fields.
  if (!RegisterDialog() || !RegisterDialog()(dm_, this, account) || account.empty()) return;
  cmbtype_->setCurrentIndex(0);
  cmbUser_->setEditText(Q(account));
  edtPwd_->setText(Q(account));
}

void TfrmLoginX::SetRed(QLabel* label, bool red) {
  // An empty style sheet restores the default colour.
  label->setStyleSheet(red ? "color:#FF0000;" : "");
}

bool TfrmLoginX::ReadProxyPort(int& port) {
  int64_t value = 0;
  // The text is trimmed and must be a whole number from 1 to 65535. For example " 8080 " gives
  // 8080, while "", "0" or "70000" leave port untouched and return false.
  if (!TryStrToInt(Trim(S(Edit2_->text())), value) || value < 1 || value > 65535) return false;
  port = static_cast<int>(value);
  return true;
}

void TfrmLoginX::Login() {
  // The red marks of an earlier attempt are cleared first. The checks then run in order (password,
  // unreadable agreement, tick, profile, proxy port), and each failure marks its field and returns
  // before any setting is written.
  SetRed(lblPwd_, false);
  SetRed(lblConfirm_, false);
  SetRed(lblProxyPort_, false);
  const std::string password = Trim(S(edtPwd_->text()));
  if (password.empty()) {
    SetRed(lblPwd_, true);
    edtPwd_->setFocus();
    return;
  }
  if (agreementUnreadable_) {
    SetRed(lblConfirm_, true);
    ShowInfo(this, ReadAgreement(dm_.AppPath(), *dm_.Resources).Problem);
    return;
  }
  // isHidden reflects only the box's own visibility. isVisible would be false whenever pnLogin is
  // hidden behind the option panel.
  if (!chbConfirm_->isHidden() && !chbConfirm_->isChecked()) {
    SetRed(lblConfirm_, true);
    chbConfirm_->setFocus();
    return;
  }
  // Without a usable profile there are no servers to try: say so rather
  // than report a network failure.
  if (!DebugSwitch()) {
    const std::string problem = ProfileProblemText(
        *dm_.Resources, JoinPath({dm_.AppPath(), kDistributionFileName}), dm_.DistributionLoad);
    if (!problem.empty()) {
      ShowInfo(this, problem);
      return;
    }
  }
  // A port that is no port stops here, shown where it is typed.
  int proxyPort = 0;
  if (!ReadProxyPort(proxyPort)) {
    SetRed(lblProxyPort_, true);
    ShowOptions(true);
    Edit2_->setFocus();
    return;
  }
  TClientConfig& config = *dm_.Config;
  // The proxy settings are written before LoginAccount and stay written even if the log-in then
  // fails.
  config.ProxyIs = ComboBox1_->currentIndex();
  config.ProxyHost = S(Edit1_->text());
  config.ProxyPort = proxyPort;
  config.ProxyUser = S(Edit3_->text());
  config.ProxyPassword = S(Edit4_->text());

  btnLogin_->setEnabled(false);
  // Its destructor enables the button again on every way out of Login, whether by return or by
  // exception.
  struct TEnableAgain {
    QPushButton* button;
    ~TEnableAgain() { button->setEnabled(true); }
  } enableAgain{btnLogin_};

  const std::string account = Trim(S(cmbUser_->currentText()));
  std::string error;
  int server = cmbServer_->currentIndex();
  int line = cmbNet_->currentIndex();
  // A forced exit during the log-in says why, not that the network failed.
  auto failure = [this](const std::string& text) {
    // A forced-exit reason from the trading layer replaces the error text.
    return dm_.Trading->ForcedExitReason() ? dm_.Trading->ForcedExitText() : text;
  };
  if (!dm_.LoginAccount(account, password, error, server, line, cmbtype_->currentIndex())) {
    ShowInfo(this, failure(error));
    edtPwd_->setFocus();
    return;
  }
  // The language is saved as the combo's caption, which FillFromConfiguration later matches
  // through LanguageWord.
  config.SYSResourceFile = S(cmblanguage_->currentText());
  config.LastUserType = cmbtype_->currentIndex();
  config.LastUser = chbRemind_->isChecked() ? account : std::string();
  config.LastServer = server;
  config.LastNet = line;
  std::string saveError;
  // A failed save is only logged; the log-in goes on.
  if (!config.SaveUserConfig(dm_.AppPath(), &saveError))
    LogFmt("TfrmLoginX: user.cfg not saved: %s", saveError.c_str());

  // The callbacks show the bar with the range 0 to steps when loading starts, advance it step by
  // step, and hide it when done.
  const bool loaded = dm_.LoadInitData(
      error, [this](int step) { ProgressBar1_->setValue(step); }, [this] { ProgressBar1_->hide(); },
      [this](int steps) {
        ProgressBar1_->setRange(0, steps);
        ProgressBar1_->setValue(0);
        ProgressBar1_->show();
      });
  if (!loaded) {
    // The bar is hidden here too, because a failed load may have shown it.
    ProgressBar1_->hide();
    ShowInfo(this, failure(error));
    return;
  }
  accept();
}

// ---- Painting and dragging ----------------------------------------------------

void TfrmLoginX::paintEvent(QPaintEvent*) {
  // With a background picture it is scaled over the whole window. Otherwise a gradient fills the
  // drag band, a light fill covers the body, and a one-pixel border is inset so its right and
  // bottom edges stay inside the window.
  QPainter painter(this);
  if (!background_.isNull()) {
    painter.drawPixmap(rect(), background_);
    return;
  }
  QLinearGradient band(0, 0, 0, kDragBand);
  band.setColorAt(0, QColor(0x2E6FD8));
  band.setColorAt(1, QColor(0x123E8C));
  painter.fillRect(0, 0, width(), kDragBand, band);
  painter.fillRect(0, kDragBand, width(), height() - kDragBand, QColor(0xF3F7FD));
  painter.setPen(QColor(0xA6C4EA));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TfrmLoginX::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // A left press in the band, outside the close icon plus a one-pixel margin, starts a window
  // move.
  const QRect close = imgClose_->geometry().adjusted(-1, -1, 1, 1);
  if (event->button() == Qt::LeftButton && at.y() < kDragBand && !close.contains(at)) {
    // The window system moves it where it can (Wayland); by hand otherwise.
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragging_ = true;
    // The offset from the frame's top-left corner keeps the grab point under the cursor while
    // mouseMoveEvent moves the window.
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    return;
  }
  QDialog::mousePressEvent(event);
}

void TfrmLoginX::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) {
    // Only a manual drag reaches this; a system move is handled by the window system.
    move(event->globalPosition().toPoint() - dragOffset_);
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void TfrmLoginX::mouseReleaseEvent(QMouseEvent* event) {
  // Any release ends a manual drag.
  dragging_ = false;
  QDialog::mouseReleaseEvent(event);
}
