// The program body's application object and window icon: an exception that
// escapes an event handler is logged and the terminal goes on; "cvt.ico" in
// the application folder is the icon when it is a picture.
//
// This program runs inside the terminal's own application object, so it has
// a main of its own (the GUI test support's main is then not linked).
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include "app/UTerminalApp.h"
#include "support/TerminalHome.h"

namespace {

TEST(TerminalApp, AnExceptionFromAHandlerIsLoggedAndTheTerminalGoesOn) {
  TLogCapture log;
  // From a timer of the running event loop, with a standard exception and
  // with anything else thrown.
  QTimer::singleShot(0, [] { throw std::runtime_error("quote expired"); });
  QTimer::singleShot(0, [] { throw 42; });
  bool later = false;
  QTimer::singleShot(10, [&] { later = true; });
  ASSERT_TRUE(WaitUntil([&] { return later; }));
  EXPECT_EQ(log.Count("Application Error: quote expired"), 1);
  EXPECT_EQ(log.Count("Application Error: "), 2);

  // From a button's handler: the next click is handled again.
  QPushButton button("下单");
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] {
    if (++clicks == 1) throw std::logic_error("no quote");
  });
  button.show();
  QTest::mouseClick(&button, Qt::LeftButton);
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(log.Count("Application Error: no quote"), 1);
  EXPECT_FALSE(button.isDown());
}

TEST(TerminalApp, TheApplicationFoldersIconWhenItIsAPicture) {
  TempDir folder;
  const QImage own = ApplicationIcon(folder.Path()).pixmap(32).toImage();
  ASSERT_FALSE(own.isNull());
  const auto iconImage = [&] { return ApplicationIcon(folder.Path()).pixmap(32).toImage(); };

  WriteAll(folder.File("cvt.ico"), "not a picture");
  EXPECT_EQ(iconImage(), own);

  QImage red(32, 32, QImage::Format_ARGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(QString::fromStdString(folder.File("cvt.ico")), "ICO"));
  const QImage icon = iconImage();
  EXPECT_EQ(icon.pixelColor(16, 16), QColor(Qt::red));
  EXPECT_NE(icon, own);
}

TEST(TerminalApp, StartedWithoutItsSwitchItSaysHowAndFails) {
  for (const QStringList& arguments : {QStringList{}, QStringList{"CVTUM", "--debug"}}) {
    QProcess terminal;
    terminal.start(CORVANTA_TERMINAL_PATH, arguments);
    ASSERT_TRUE(terminal.waitForFinished(10000));
    EXPECT_EQ(terminal.exitStatus(), QProcess::NormalExit);
    EXPECT_NE(terminal.exitCode(), 0);
    const QString said = QString::fromUtf8(terminal.readAllStandardError());
    EXPECT_EQ(said.count('\n'), 1) << said.toStdString();
    EXPECT_TRUE(said.contains("-CVTUM")) << said.toStdString();
    EXPECT_TRUE(terminal.readAllStandardOutput().isEmpty());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TCorvantaApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
