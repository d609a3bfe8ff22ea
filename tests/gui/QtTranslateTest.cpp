// Windows translated through the resource strings, and scripted dialogs.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>

#include "Public/USYSResources.h"
#include "Public/UUserInteraction.h"
#include "ui/UQtTranslate.h"
#include "ui/UUserDialogs.h"

namespace {

// The form owns every child through its parent pointer, and the page passes to the tab widget in
// addTab. One label has no object name, and another is tagged so that it stays untranslated.
struct TSampleForm {
  QWidget form;
  QLabel* label = new QLabel("账号", &form);
  QCheckBox* keep = new QCheckBox("保存", &form);
  QLabel* fixed = new QLabel("USD", &form);
  QLabel* unnamed = new QLabel("无名", &form);
  QTabWidget* tabs = new QTabWidget(&form);
  QWidget* page = new QWidget;
  QMenu* menu = new QMenu("文件", &form);
  QAction* action = new QAction("退出", &form);

  TSampleForm() {
    form.setObjectName("frmSample");
    form.setWindowTitle("样例");
    label->setObjectName("lblAccount");
    keep->setObjectName("chkKeep");
    fixed->setObjectName("lblFixed");
    // Because of this tag the label keeps "USD", even though the table below has an "lblFixed"
    // entry.
    SetTranslateTag(*fixed, kUntranslatedTag);
    page->setObjectName("tabMarket");
    tabs->addTab(page, "市价");
    menu->setObjectName("mnuFile");
    action->setObjectName("actExit");
  }
};

TEST(QtTranslate, CaptionsFollowTheTableAndSwitchBack) {
  TSYSResources english;
  // Every key goes into the section named after the form's object name, "frmSample". The "Caption"
  // key supplies the window title; the other keys match the children's object names.
  for (auto [key, text] : {std::pair{"Caption", "Sample"}, {"lblAccount", "Account"},
                           {"chkKeep", "Keep"}, {"lblFixed", "Fixed"}, {"tabMarket", "Market"},
                           {"mnuFile", "File"}, {"actExit", "Exit"}})
    english.SetText("frmSample", key, text, true);
  TSampleForm sample;
  TranslateWidget(english, sample.form);
  EXPECT_EQ(sample.form.windowTitle(), "Sample");
  EXPECT_EQ(sample.label->text(), "Account");
  EXPECT_EQ(sample.keep->text(), "Keep");
  EXPECT_EQ(sample.fixed->text(), "USD");  // tag 99
  // This label has no object name, so there is no key to look up and its design text stays.
  EXPECT_EQ(sample.unnamed->text(), "无名");
  EXPECT_EQ(sample.tabs->tabText(0), "Market");
  EXPECT_EQ(sample.menu->title(), "File");
  EXPECT_EQ(sample.action->text(), "Exit");

  // Another language starts again from the design captions: a key the
  // table lacks is learnt with the design text, not with the English one.
  TSYSResources chinese;
  // The second table is empty, yet each caption returns to its design text rather than staying
  // English, so the widgets must keep their design captions from the first pass.
  TranslateWidget(chinese, sample.form);
  EXPECT_EQ(sample.form.windowTitle(), "样例");
  EXPECT_EQ(sample.label->text(), "账号");
  EXPECT_EQ(sample.tabs->tabText(0), "市价");
  // The empty table gains an entry for the missing key, and the next line checks that the entry
  // holds the design text.
  ASSERT_NE(chinese.Find("frmSample", "lblAccount"), nullptr);
  EXPECT_EQ(chinese.Find("frmSample", "lblAccount")->Resource, "账号");
}

TEST(QtTranslate, ScriptedDialogsAnswerWithoutWindows) {
  TSYSResources resources;
  // The message boxes are hooked to this resource table before any dialog call.
  InstallMessageBoxes(resources);
  // While this object lives, the test expects every dialog to take its answer from the queues
  // below and to log the shown text in Shown, without opening a window.
  TScriptedDialogs script;
  script.Answers = {true};
  script.FileNames = {"/tmp/a.pdf"};
  EXPECT_TRUE(AskYesNo(nullptr, "继续?"));
  EXPECT_FALSE(AskYesNo(nullptr, "再来?"));  // queue empty: No
  ShowInfo(nullptr, "完成");
  EXPECT_EQ(script.Shown, (std::vector<std::string>{"继续?", "再来?", "完成"}));
  // The save call takes the single queued file name; the open call then finds the queue empty and
  // returns an empty string.
  EXPECT_EQ(AskSaveFileName(nullptr, "", "", ""), "/tmp/a.pdf");
  EXPECT_TRUE(AskOpenFileName(nullptr, "", "", "").isEmpty());
}

}  // namespace
