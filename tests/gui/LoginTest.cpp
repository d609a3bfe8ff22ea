// The log-in window against a real dealer: a log-in into the loaded
// account, refusals and the checks that send nothing, the remembered
// choices, and the language switch.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "Public/UCappedRead.h"
#include "Public/UClientConfig.h"
#include "Public/UIniFile.h"
#include "Public/UStrings.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "client/UAppDM.h"
#include "app/UTerminalApp.h"
#include "app/UloginX.h"
#include "client/UAppDM.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "support/TerminalHome.h"
#include "ui/UUserDialogs.h"

namespace {

// Open builds a new core and window each time, so stored settings and files are read again; tests
// reset form before dm.
struct TLoginFixture : testing::Test {
  TTerminalHome home;
  std::unique_ptr<TAppDM> dm;
  std::unique_ptr<TfrmLoginX> form;
  TScriptedDialogs dialogs;

  void SetUp() override { ASSERT_TRUE(home.Ready()); }
  // With `agreement` the folder has the market agreement to confirm.
  void Open(bool agreement = false) {
    dm = home.CreateCore();
    if (agreement) {
      // The agreement file is written into the core's application folder before the window is
      // built, so the window finds it.
      QFile file(QString::fromStdString(dm->AppPath() + "/confirm.rtf"));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("{\\rtf1 agreement}");
    }
    InstallMessageBoxes(*dm->Resources);
    form = std::make_unique<TfrmLoginX>(*dm);
    form->show();
  }
  template <class T>
  T* Find(const char* name) {
    // A missing widget records a failure that names it.
    T* widget = form->findChild<T*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // The password field is cleared and then typed into key by key, as a user would type it.
  void Type(const char* user, const char* password) {
    Find<QComboBox>("cmbUser")->setEditText(user);
    QLineEdit* edit = Find<QLineEdit>("edtPwd");
    edit->clear();
    QTest::keyClicks(edit, password);
  }
  void Press() { QTest::mouseClick(Find<QPushButton>("btnLogin"), Qt::LeftButton); }
  // A label counts as red when its style sheet contains FF0000.
  bool Red(const char* label) { return Find<QLabel>(label)->styleSheet().contains("FF0000"); }
  // Connections the dealer's trading endpoint has now.
  std::string TradeConnections() {
    const std::string status = home.Dealer().Admin({"status"});
    const size_t at = status.find("trade=");
    return status.substr(at + 6, status.find(' ', at) - at - 6);
  }
};

TEST_F(TLoginFixture, LogsInAndLoadsTheAccountThenRemembersTheChoices) {
  Open();
  EXPECT_EQ(form->size(), QSize(525, 312));
  EXPECT_EQ(form->focusWidget(), Find<QComboBox>("cmbUser"));
  EXPECT_EQ(Find<QComboBox>("cmblanguage")->currentText(), "简体中文");
  EXPECT_EQ(Find<QComboBox>("cmbtype")->currentText(), "模拟账户");
  EXPECT_EQ(Find<QComboBox>("cmbServer")->count(), 6);     // automatic + five named sites
  EXPECT_TRUE(Find<QCheckBox>("chbConfirm")->isHidden());  // no confirm.rtf
  EXPECT_FALSE(Find<QLabel>("Label4")->isHidden() && dm->Distribution->UserRegType == 1);
  // Every progress value is recorded, including the first 0.
  QList<int> steps;
  QObject::connect(Find<QProgressBar>("ProgressBar1"), &QProgressBar::valueChanged,
                   [&](int step) { steps << step; });

  Type("8001", "8001");
  Press();
  ASSERT_EQ(form->result(), QDialog::Accepted) << (dialogs.Shown.empty() ? "" : dialogs.Shown[0]);
  EXPECT_TRUE(dialogs.Shown.empty());
  EXPECT_EQ(steps.size(), 10);  // 0, then the nine steps
  EXPECT_EQ(dm->Customer->CustId, "8001");
  EXPECT_GT(dm->Products->Count(), 0);
  EXPECT_TRUE(Find<QProgressBar>("ProgressBar1")->isHidden());

  // The saved choices are read back from the home folder on disk.
  TClientConfig saved;
  saved.Load(home.Path());
  EXPECT_EQ(saved.LastUser, "8001");
  EXPECT_EQ(saved.LastUserType, 0);
  EXPECT_EQ(saved.LastServer, 1);
  EXPECT_EQ(saved.LastNet, 1);
  EXPECT_EQ(saved.SYSResourceFile, "简体中文");
  EXPECT_EQ(saved.UserList, (TStrings{"8001"}));

  // The next window starts from them; without "记住我?" the user is forgotten
  // but stays in the list.
  form.reset();
  dm.reset();
  Open();
  EXPECT_EQ(Find<QComboBox>("cmbUser")->currentText(), "8001");
  EXPECT_EQ(form->focusWidget(), Find<QComboBox>("cmbUser"));
  // Tab order runs from the user box to the password box.
  QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(form->focusWidget(), Find<QLineEdit>("edtPwd"));
  EXPECT_EQ(Find<QComboBox>("cmbNet")->currentIndex(), 1);
  EXPECT_EQ(Find<QComboBox>("cmbServer")->currentIndex(), 1);
  Find<QCheckBox>("chbRemind")->setChecked(false);
  Type("8001", "8001");
  Press();
  ASSERT_EQ(form->result(), QDialog::Accepted);
  saved.Load(home.Path());
  EXPECT_EQ(saved.LastUser, "");
  EXPECT_EQ(saved.UserList, (TStrings{"8001"}));
}

TEST_F(TLoginFixture, RefusalsAndChecksThatSendNothing) {
  WriteAll(home.File("confirm.rtf"), "{\\rtf1 agreement}");
  Open();
  ASSERT_FALSE(Find<QCheckBox>("chbConfirm")->isHidden());

  // Empty password: red label, nothing sent.
  Type("8001", "   ");
  Press();
  EXPECT_TRUE(Red("lblPwd"));
  EXPECT_EQ(form->focusWidget(), Find<QLineEdit>("edtPwd"));
  // Agreement not ticked.
  Type("8001", "8001");
  // Once the password passes, the agreement check is next: the red mark moves from the password
  // label to the agreement label.
  Press();
  EXPECT_FALSE(Red("lblPwd"));
  EXPECT_TRUE(Red("lblConfirm"));
  EXPECT_EQ(form->focusWidget(), Find<QCheckBox>("chbConfirm"));
  Find<QCheckBox>("chbConfirm")->setChecked(true);

  // A proxy port that is no port: the label turns red where it is typed.
  for (const char* port : {"abc", "0", "70000", ""}) {
    Find<QLineEdit>("Edit2")->setText(port);
    Press();
    EXPECT_TRUE(Red("lblProxyPort")) << port;
    EXPECT_FALSE(Find<QWidget>("pnOption")->isHidden()) << port;
  }
  // No trade connection reached the dealer and no box was shown during any of these checks.
  EXPECT_EQ(TradeConnections(), "0");
  EXPECT_TRUE(dialogs.Shown.empty());
  EXPECT_NE(form->result(), QDialog::Accepted);

  // A wrong password reaches the dealer and is refused in a box.
  Find<QLineEdit>("Edit2")->setText("1080");
  Type("8001", "wrong");
  Press();
  // Port 1080 clears the red mark, so the wrong password is the first thing to reach the dealer.
  EXPECT_FALSE(Red("lblProxyPort"));
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_EQ(dialogs.Shown[0], "密码错误,登录失败");
  EXPECT_EQ(form->focusWidget(), Find<QLineEdit>("edtPwd"));
  EXPECT_NE(form->result(), QDialog::Accepted);
  EXPECT_TRUE(Find<QPushButton>("btnLogin")->isEnabled());
}

// Damaged files of the application folder say what is wrong and with which
// file, and the log-in sends nothing.
TEST_F(TLoginFixture, DamagedProfileNamesTheFileInsteadOfTheNetwork) {
  TLogCapture log;
  // 40 bytes of 0xff put in place of the profile.
  WriteAll(home.File("Distribution.dst"), std::string(40, '\xff'));
  Open();
  Type("8001", "8001");
  Press();
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_NE(dialogs.Shown[0].find("Distribution.dst"), std::string::npos) << dialogs.Shown[0];
  EXPECT_NE(dialogs.Shown[0].find("文件已损坏"), std::string::npos) << dialogs.Shown[0];
  EXPECT_EQ(dialogs.Shown[0].find("网络连接无效"), std::string::npos);
  EXPECT_EQ(TradeConnections(), "0");
  EXPECT_NE(form->result(), QDialog::Accepted);

  // In English, a profile above its cap.
  std::filesystem::resize_file(home.File("Distribution.dst"), file_cap::kProfile + 1);
  form.reset();
  dm.reset();
  dialogs.Shown.clear();
  Open();
  // Index 0 is English, so the size message is checked in English.
  Find<QComboBox>("cmblanguage")->setCurrentIndex(0);
  Type("8001", "8001");
  Press();
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_NE(dialogs.Shown[0].find("Distribution.dst cannot be used: the file is larger than its "
                                  "limit of"),
            std::string::npos)
      << dialogs.Shown[0];
}

TEST_F(TLoginFixture, UnreadableAgreementOffersNoTickAndStopsTheLogIn) {
  TLogCapture log;
  for (const std::string& bytes :
       {std::string("{\\rtf1 "), std::string("not rich text"), std::string("{\\rtf1 }")}) {
    WriteAll(home.File("confirm.rtf"), bytes);
    Open();
    EXPECT_TRUE(Find<QCheckBox>("chbConfirm")->isHidden()) << bytes;
    EXPECT_FALSE(Find<QLabel>("lblConfirm")->isHidden()) << bytes;
    EXPECT_TRUE(Red("lblConfirm")) << bytes;
    Type("8001", "8001");
    Press();
    ASSERT_EQ(dialogs.Shown.size(), 1u) << bytes;
    // rfind(...,0) == 0 checks that the message starts with the given text.
    EXPECT_EQ(dialogs.Shown[0].rfind("入市协议 confirm.rtf 无法读取", 0), 0u) << dialogs.Shown[0];
    EXPECT_TRUE(Red("lblConfirm"));
    EXPECT_EQ(TradeConnections(), "0");
    EXPECT_NE(form->result(), QDialog::Accepted);
    dialogs.Shown.clear();
    form.reset();
    dm.reset();
  }
  // Too large: the same, with the limit named.
  WriteAll(home.File("confirm.rtf"), "{\\rtf1 agreement}");
  std::filesystem::resize_file(home.File("confirm.rtf"), file_cap::kAgreement + 1);
  Open();
  EXPECT_TRUE(Find<QCheckBox>("chbConfirm")->isHidden());
  Type("8001", "8001");
  Press();
  ASSERT_EQ(dialogs.Shown.size(), 1u);
  EXPECT_NE(dialogs.Shown[0].find("文件超过 4 MB 的上限"), std::string::npos) << dialogs.Shown[0];
}

TEST_F(TLoginFixture, OversizedSettingsAreNamedAndLeftAsTheyAre) {
  TLogCapture log;
  WriteAll(home.File("user.cfg"), "[userConfig]\r\nlastuser=8002\r\n");
  // One byte past the cap for settings files.
  std::filesystem::resize_file(home.File("user.cfg"), file_cap::kConfig + 1);
  Open();
  ASSERT_TRUE(WaitUntil([&] { return !dialogs.Shown.empty(); }, 5000));
  EXPECT_NE(dialogs.Shown[0].find(home.File("user.cfg")), std::string::npos) << dialogs.Shown[0];
  // The oversized settings are not used, so the window starts from the defaults with no user
  // filled in.
  EXPECT_EQ(Find<QComboBox>("cmbUser")->currentText(), "");  // the defaults
  dialogs.Shown.clear();
  Type("8001", "8001");
  Press();
  ASSERT_EQ(form->result(), QDialog::Accepted) << (dialogs.Shown.empty() ? "" : dialogs.Shown[0]);
  // The log-in that follows leaves the oversized file at its original size.
  EXPECT_EQ(std::filesystem::file_size(home.File("user.cfg")), file_cap::kConfig + 1);
}

TEST_F(TLoginFixture, LanguageSwitchTranslatesAtOnce) {
  Open();
  auto* language = Find<QComboBox>("cmblanguage");
  language->setCurrentIndex(0);  // English
  EXPECT_EQ(Find<QPushButton>("btnLogin")->text(), "Log In");
  EXPECT_EQ(Find<QComboBox>("cmbtype")->itemText(0), "Practice Account");
  Find<QComboBox>("cmbtype")->setCurrentIndex(1);
  language->setCurrentIndex(2);  // traditional
  EXPECT_EQ(Find<QPushButton>("btnLogin")->text(), "登錄");
  // The chosen account type is kept when the language changes; only its text is translated.
  EXPECT_EQ(Find<QComboBox>("cmbtype")->currentIndex(), 1);
  EXPECT_EQ(Find<QComboBox>("cmbtype")->currentText(), "真實帳戶");
  language->setCurrentIndex(1);
  EXPECT_EQ(Find<QPushButton>("btnLogin")->text(), "登录");
  // Qt's own texts (a question's buttons) follow the language too.
  const auto yes = [] {
    QMessageBox box(QMessageBox::Question, "", "", QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text();
  };
  EXPECT_TRUE(yes().contains("是")) << yes().toStdString();
  language->setCurrentIndex(0);
  EXPECT_EQ(yes(), "&Yes");
}

// In every language each caption gets the width it needs, inside the window.
TEST_F(TLoginFixture, EveryCaptionFitsInEveryLanguage) {
  // With the agreement present its checkbox is shown, so its caption is measured too.
  Open(true);
  ASSERT_TRUE(Find<QCheckBox>("chbConfirm")->isVisible());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  auto* language = Find<QComboBox>("cmblanguage");
  for (int index : {0, 1, 2}) {
    language->setCurrentIndex(index);
    // A short wait lets the layout catch up with the new texts before sizes are measured.
    QTest::qWait(1);
    int checked = 0;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
      const bool captioned = qobject_cast<QLabel*>(widget) || qobject_cast<QCheckBox*>(widget) ||
                             qobject_cast<QPushButton*>(widget);
      // Only visible, named labels, checkboxes and buttons are measured.
      if (!captioned || !widget->isVisible() || widget->objectName().isEmpty()) continue;
      ++checked;
      const QRect place(widget->mapTo(form.get(), QPoint()), widget->size());
      // Each caption must be at least as wide as its size hint and lie wholly inside the window.
      EXPECT_GE(widget->width(), widget->sizeHint().width())
          << index << " " << widget->objectName().toStdString();
      EXPECT_TRUE(form->rect().contains(place))
          << index << " " << widget->objectName().toStdString();
    }
    EXPECT_GE(checked, 6) << index;
    // The close picture stays 11 pixels from the right edge: with the 525-pixel width its right
    // edge is at 514.
    EXPECT_EQ(Find<QLabel>("imgClose")->geometry().right(), form->width() - 11);
  }
}

TEST_F(TLoginFixture, DragsByTheTopBandButNotByTheClosePicture) {
  Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  ASSERT_EQ(Find<QLabel>("imgClose")->geometry(), QRect(495, 10, 20, 20));
  // The close picture spans x 495 to 514 and y 10 to 29; widened by one pixel that is x 494 to 515
  // and y 9 to 30. So (494,20) and (515,9) do not drag, while (516,20) and (494,8) fall outside it
  // and do; (200,49) is still in the top band and (200,50) is not.
  struct TCase {
    QPoint press;
    bool moves;
  } cases[] = {
      {{100, 20}, true}, {{200, 49}, true}, {{200, 50}, false}, {{494, 20}, false},
      {{515, 9}, false}, {{516, 20}, true}, {{494, 8}, true}};  // the close picture's rectangle
                                                                // widened by one pixel
  const QPoint by(30, 20);
  for (const TCase& k : cases) {
    const QPoint before = form->pos();
    QTest::mousePress(form.get(), Qt::LeftButton, {}, k.press);
    QTest::mouseMove(form.get(), k.press + by);
    QTest::mouseRelease(form.get(), Qt::LeftButton, {}, k.press + by);
    // A drag moves the window by exactly the (30,20) the mouse moved, or not at all.
    EXPECT_EQ(form->pos() - before, k.moves ? by : QPoint()) << k.press.x() << "," << k.press.y();
    EXPECT_TRUE(form->isVisible());
  }
}

TEST(StartSwitches, OnlyDebugOrTheUpdatersSwitchStart) {
  struct TCase {
    std::vector<std::string> args;
    bool debug, updater;
  } cases[] = {
      {{}, false, false},          {{"CVTUM"}, false, false},  // no switch sign
      {{"/cvtum"}, false, true},   {{"-Debug"}, true, false},  {{"\\DEBUG", "x"}, true, false},
      {{"--debug"}, false, false}, {{"-cvtumx"}, false, false}};
  for (const TCase& c : cases) {
    const TStartSwitches s = ParseStartSwitches(c.args);
    EXPECT_EQ(s.Debug, c.debug);
    EXPECT_EQ(s.Updater, c.updater);
    // The program may start only with the debug switch or the updater switch.
    EXPECT_EQ(s.MayStart(), c.debug || c.updater);
  }
}

TEST(StartSwitches, WindowsFontNamesReachInstalledFonts) {
  // After the substitutions are registered, each Windows font name must resolve to an installed
  // Noto or DejaVu family.
  RegisterFontSubstitutes();
  for (const char* name : {"宋体", "Tahoma", "Microsoft Sans Serif"}) {
    const QString family = QFontInfo(QFont(QString::fromUtf8(name), 11)).family();
    EXPECT_TRUE(family.contains("Noto") || family.contains("DejaVu"))
        << name << " -> " << family.toStdString();
  }
  // Chinese text in a Latin-named font finds its glyphs.
  EXPECT_TRUE(QFontMetrics(QFont("Tahoma", 9)).inFont(QChar(0x8D26)));  // 账
}

}  // namespace
