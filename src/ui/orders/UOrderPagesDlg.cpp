/*
 * Builds the three pages an order dialog shows after its input page (waiting, done and failed) on
 * one stacked widget, and moves between them as a send, a trade result or a late outcome arrives.
 * ShowSent puts up the waiting page or the failed page. TradeResult and OrderOutcome act only
 * while the waiting page is current, so a result that arrives at any other time leaves the shown
 * page alone. The done page's OK accepts the dialog, while the failed page's OK hands back to the
 * derived dialog's ReturnToInput. A one-second timer calls RefreshPrices, so a derived dialog can
 * show a price ageing even when no tick arrives.
 */
#include "ui/orders/UOrderPagesDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "Public/ULog.h"
#include "Public/USYSResources.h"
#include "Public/UUserInteraction.h"
#include "client/UAppDM.h"
#include "model/UOrderTicket.h"
#include "net/UTickContainer.h"
#include "ui/orders/UOrderWidgets.h"
#include "ui/UQtTranslate.h"

namespace {
// Each page is parented to the stack and added to it; derived dialogs insert their input pages
// into the same stack.
QWidget* MakePage(QStackedWidget& stack, const char* name) {
  auto* page = new QWidget(&stack);
  page->setObjectName(name);
  stack.addWidget(page);
  return page;
}
QLabel* MakeLabel(QWidget& page, const char* name, const QString& caption) {
  auto* label = new QLabel(caption, &page);
  label->setObjectName(name);
  label->setWordWrap(true);
  return label;
}
QPushButton* MakeButton(QWidget& page, const char* name, const QString& caption) {
  auto* button = new QPushButton(caption, &page);
  button->setObjectName(name);
  return button;
}
// A page of text with its one button at the bottom right.
void LayOut(QWidget& page, std::initializer_list<QWidget*> texts, QPushButton& button) {
  // A stretch of 1 above the texts and 2 below them places the texts somewhat above the middle of
  // the page, with the button row at the bottom.
  auto* layout = new QVBoxLayout(&page);
  layout->addStretch(1);
  for (QWidget* text : texts) layout->addWidget(text);
  layout->addStretch(2);
  // The leading stretch pushes the single button to the right edge of its row.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(&button);
  layout->addLayout(row);
}
}  // namespace

TfrmOrderPagesDlg::TfrmOrderPagesDlg(TAppDM& core, QWidget* parent)
    : TfrmBaseDlgEx(core, parent), pages_(new QStackedWidget(this)) {
  pages_->setObjectName("pcPages");
  pgWaiting_ = MakePage(*pages_, "pgWaiting");
  // The label is kept in lblWaiting_ so that ShowSent and OrderOutcome can swap its caption later.
  auto* wait = lblWaiting_ = MakeLabel(*pgWaiting_, "lblWaiting", "请等待,订单正在处理...");
  QFont bold = wait->font();
  bold.setBold(true);
  wait->setFont(bold);
  auto* waitHint = MakeLabel(*pgWaiting_, "lblWaitingHint", "请等待系统回应,可能需要等一会");
  btnWaitingCancel_ = MakeButton(*pgWaiting_, "btnWaitingCancel", "取消操作");
  LayOut(*pgWaiting_, {wait, waitHint}, *btnWaitingCancel_);
  connect(btnWaitingCancel_, &QPushButton::clicked, this, &TfrmOrderPagesDlg::AskCancelWaiting);

  pgDone_ = MakePage(*pages_, "pgDone");
  lblDoneText_ = MakeLabel(*pgDone_, "lblDoneText", "");
  // The done and failed texts share this one font, enlarged by 15 %: a 9-point label becomes about
  // 10.35 points.
  QFont result = lblDoneText_->font();
  result.setPointSizeF(result.pointSizeF() * 1.15);
  lblDoneText_->setFont(result);
  // These labels receive texts at run time, so they are tagged to be left alone by a language
  // switch.
  SetTranslateTag(*lblDoneText_, kUntranslatedTag);
  btnDoneOk_ = MakeButton(*pgDone_, "btnDoneOk", "确定");
  LayOut(*pgDone_, {lblDoneText_}, *btnDoneOk_);
  connect(btnDoneOk_, &QPushButton::clicked, this, &QDialog::accept);

  pgFailed_ = MakePage(*pages_, "pgFailed");
  lblFailedText_ = MakeLabel(*pgFailed_, "lblFailedText", "");
  lblFailedText_->setFont(result);
  SetTranslateTag(*lblFailedText_, kUntranslatedTag);
  btnFailedOk_ = MakeButton(*pgFailed_, "btnFailedOk", "确定");
  LayOut(*pgFailed_, {lblFailedText_}, *btnFailedOk_);
  // OK on the failed page never closes the dialog; the derived dialog chooses which input page to
  // show again.
  connect(btnFailedOk_, &QPushButton::clicked, this, [this] { ReturnToInput(); });

  // The timer is parented to the dialog. It calls RefreshPrices each second from construction on,
  // so the shown age keeps counting up even when no tick arrives.
  auto* ageing = new QTimer(this);
  ageing->setObjectName("tmrPriceAge");
  connect(ageing, &QTimer::timeout, this, [this] { RefreshPrices(); });
  ageing->start(1000);
}

bool TfrmOrderPagesDlg::RefusedAsStale(const std::string& symbol) {
  // Without the trading link the order fails anyway, with the network text.
  if (!Trading().Connected()) return false;
  // A negative age means the price is fresh. Any age of zero or more refuses the order and is
  // reported.
  const int seconds = Core().Ticks->StaleSeconds(symbol);
  if (seconds < 0) return false;
  std::string text = ResText("ResPriceStale", "报价已过期 (%d 秒未更新),暂不能按市价下单");
  // Only the first %d is replaced, so with an age of 12 the text names 12 seconds. A translated
  // text without %d is shown unchanged.
  const size_t at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(seconds));
  LogFmt("%s: no market order for %s at a stale price", objectName().toStdString().c_str(),
         symbol.c_str());
  ShowFailed(QString::fromStdString(text));
  return true;
}

void TfrmOrderPagesDlg::ShowDialogPrice(QLabel& label, const std::string& symbol,
                                        const QString& price, const QColor& color) {
  // This is the same age test as RefusedAsStale. A fresh price keeps its side colour; a stale one
  // turns grey and carries its age, e.g. "1.2345 (7 s)".
  const int seconds = Core().Ticks->StaleSeconds(symbol);
  if (seconds < 0)
    ShowPrice(label, price, color);
  else
    ShowPrice(label, QString("%1 (%2 s)").arg(price).arg(seconds), QColor(0x9A9A9A));
}

QWidget* TfrmOrderPagesDlg::CurrentPage() const {
  return pages_->currentWidget();
}

bool TfrmOrderPagesDlg::IsWaiting() const {
  return pages_->currentWidget() == pgWaiting_;
}

// The waiting page passes null, so its cancel button is never made the default button or given
// focus.
void TfrmOrderPagesDlg::ShowPage(QWidget& page, QPushButton* defaultButton) {
  pages_->setCurrentWidget(&page);
  if (defaultButton) {
    defaultButton->setDefault(true);
    defaultButton->setFocus();
  }
}

// Unlike ShowPage, focus is left where it is, but submit becomes the default button, so Enter on
// the input page submits.
void TfrmOrderPagesDlg::ShowInputPage(QWidget& page, QPushButton& submit) {
  pages_->setCurrentWidget(&page);
  submit.setDefault(true);
}

void TfrmOrderPagesDlg::ShowSent(bool sent, const std::string& errorText) {
  // The caption as translated, kept while an outcome replaces it.
  if (waitingText_.isEmpty()) waitingText_ = lblWaiting_->text();
  // Restoring the caption undoes any unknown-outcome text that OrderOutcome left during an earlier
  // send.
  lblWaiting_->setText(waitingText_);
  if (sent)
    ShowPage(*pgWaiting_, nullptr);
  else
    ShowFailed(QString::fromStdString(errorText));
}

void TfrmOrderPagesDlg::ShowFailed(const QString& text) {
  lblFailedText_->setText(text);
  ShowPage(*pgFailed_, btnFailedOk_);
}

void TfrmOrderPagesDlg::TradeResult(const TTradeResult& result) {
  // A result that arrives when no order is waiting (for instance after the trader has returned to
  // input) is logged and dropped.
  if (!IsWaiting()) {
    LogFmt("%s: a trade result for %s came while no order was waiting",
           objectName().toStdString().c_str(), result.BillId.c_str());
    return;
  }
  // Any status other than executed goes to the failed page, with the text that belongs to the
  // result code.
  if (result.Status != kTradeStatusExecuted) {
    ShowFailed(QString::fromStdString(RefusedResultText(Resources(), result.Code)));
    return;
  }
  lblDoneText_->setText(QString::fromStdString(DoneText(result)));
  ShowPage(*pgDone_, btnDoneOk_);
}

void TfrmOrderPagesDlg::OrderOutcome(const TOrderOutcome& outcome) {
  // Unlike TradeResult, an outcome that arrives outside the waiting page is ignored without a log
  // entry.
  if (!IsWaiting()) return;
  switch (outcome.Kind) {
    // Unknown only changes the caption. The page stays on waiting, so the frame still cannot close
    // the dialog, and a later outcome or result can still land.
    case TOrderOutcome::Unknown:
      lblWaiting_->setText(ResQText("ResOrderUnknown",
                                    "订单结果未知:未在期限内收到回应。正在查询,请勿重复下单。"));
      break;
    case TOrderOutcome::Executed: {
      std::string text = ResText("ResOrderFound", "订单已成交,单号 %s (重新连接后查到)");
      // Only the first %s is replaced, and it takes the bill id that was found.
      const size_t at = text.find("%s");
      if (at != std::string::npos) text.replace(at, 2, outcome.BillId);
      lblDoneText_->setText(QString::fromStdString(text));
      ShowPage(*pgDone_, btnDoneOk_);
      break;
    }
    case TOrderOutcome::NotExecuted:
      ShowFailed(ResQText("ResOrderNotExecuted", "订单未成交 (重新连接后查询)"));
      break;
  }
}

void TfrmOrderPagesDlg::AskCancelWaiting() {
  if (!AskYesNo(
          this,
          ResText("CancelWaitingOrder",
                  "无法取消您的操作,系统已经接受你的请求,\n关闭这个窗口,并不会影响订单的执行")))
    return;
  // The order is not withdrawn; the dialog only stops waiting for it.
  done(QDialog::Rejected);
}

// The frame's close and Esc come here; while waiting they do nothing.
void TfrmOrderPagesDlg::reject() {
  // Close and Esc are swallowed while the waiting page is shown. The cancel button's
  // done(Rejected) does not go through this override.
  if (!IsWaiting()) TfrmBaseDlgEx::reject();
}
