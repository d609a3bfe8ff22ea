#pragma once
// The log-in window: account type, account number and password, language,
// the remembered users, the market-entry agreement, registration, the
// option panel (line, server, proxy), and the progress of the initial load.
// It runs TAppDM::LoginAccount and LoadInitData and closes with success
// once both succeeded.
#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TAppDM;

class TfrmLoginX : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kWidth = 525, kHeight = 312, kDragBand = 50;

  // Windows other areas provide; unset, their links stay hidden or inert.
  // The registration dialog: true with the new account number.
  using TRegisterDialog = std::function<bool(TAppDM& dm, QWidget* parent, std::string& account)>;
  // The agreement text ("confirm.rtf") dialog.
  using TAgreementDialog = std::function<void(TAppDM& dm, QWidget* parent)>;
  static void SetRegisterDialog(TRegisterDialog dialog);
  static void SetAgreementDialog(TAgreementDialog dialog);

  explicit TfrmLoginX(TAppDM& dm, QWidget* parent = nullptr);

  // The button "登录".
  void Login();
  // Index 0 English, 1 Simplified, 2 Traditional: loads that language file
  // and translates the window.
  void ApplyLanguage(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CreateControls();
  void FillFromConfiguration();
  void FillAccountTypes();
  void ShowOptions(bool show);
  // At least kWidth × kHeight, wider or taller where the captions need it;
  // the close picture stays in the top right corner.
  void FitToTexts();
  void Register();
  void SetRed(QLabel* label, bool red);
  bool ReadProxyPort(int& port);

  TAppDM& dm_;
  bool agreementUnreadable_ = false;
  QPixmap background_;
  QLabel* lblSoftName_ = nullptr;
  QLabel* lblHomePage_ = nullptr;
  QLabel* imgClose_ = nullptr;
  QComboBox* cmbtype_ = nullptr;
  QComboBox* cmblanguage_ = nullptr;
  QComboBox* cmbUser_ = nullptr;
  QLabel* lblPwd_ = nullptr;
  QLineEdit* edtPwd_ = nullptr;
  QCheckBox* chbRemind_ = nullptr;
  QCheckBox* chbConfirm_ = nullptr;
  QLabel* lblConfirm_ = nullptr;
  QLabel* Label4_ = nullptr;
  QPushButton* btnLogin_ = nullptr;
  QPushButton* btnOption_ = nullptr;
  QProgressBar* ProgressBar1_ = nullptr;
  QWidget* pnLogin_ = nullptr;
  QWidget* pnSide_ = nullptr;  // the language and the registration link
  QWidget* pnOption_ = nullptr;
  QComboBox* cmbNet_ = nullptr;
  QComboBox* cmbServer_ = nullptr;
  QComboBox* ComboBox1_ = nullptr;
  QLineEdit* Edit1_ = nullptr;
  QLineEdit* Edit2_ = nullptr;
  QLineEdit* Edit3_ = nullptr;
  QLineEdit* Edit4_ = nullptr;
  QLabel* lblProxyPort_ = nullptr;
  QPoint dragOffset_;
  bool dragging_ = false;
};
