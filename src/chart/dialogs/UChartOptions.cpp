/*
 * A live-preview options dialog for one chart. TChartOptions reads the chart's view settings (Of)
 * and writes them back (ApplyTo). The dialog keeps the settings found at opening as original_ and
 * a working copy as options_. Each control change reads the controls into options_ and applies it
 * at once, so the chart shows a choice before confirmation. Reject writes original_ back, while
 * accept leaves the chart as it stands. showing_ stops the change signals fired while ShowOptions
 * fills the controls from re-applying options read from half-filled controls.
 */
#include "chart/dialogs/UChartOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "chart/dialogs/UDialogParts.h"
#include "ui/UUserDialogs.h"
#include "ui/account/UAccountDialogs.h"

TChartOptions TChartOptions::Of(const TGP& chart) {
  TChartOptions o;
  o.Board = chart.ShowBoard();
  o.Top = chart.ShowTop();
  o.Bottom = chart.ShowBottom();
  o.Left = chart.ShowLeft();
  o.Right = chart.ShowRight();
  o.Bar3d = chart.ShowBar3d();
  o.High = chart.High();
  o.HighLow = chart.ShowHighLow();
  o.CurWindow = chart.ShowCurWindow();
  o.KStyle = chart.KStyle();
  o.Fill = chart.FillStyle();
  o.FillColor = chart.FillColor();
  o.Background = chart.Background();
  return o;
}

void TChartOptions::ApplyTo(TGP& chart) const {
  chart.SetShowBoard(Board);
  // All four margins are set in one call.
  chart.SetShowMargins(Top, Bottom, Left, Right);
  chart.SetShowBar3d(Bar3d);
  chart.SetHigh(High);
  chart.SetShowHighLow(HighLow);
  chart.SetShowCurWindow(CurWindow);
  chart.SetKStyle(KStyle);
  chart.SetFillStyle(Fill, FillColor);
  chart.SetBackground(Background);
}

namespace {

QCheckBox* Check(const char* caption, const char* name, QWidget* parent) {
  auto* box = new QCheckBox(QString::fromUtf8(caption), parent);
  box->setObjectName(name);
  return box;
}

// The button shows its colour as a swatch beside its caption.
void ShowColour(QPushButton& button, const QColor& colour) {
  // A 28 by 14 pixel swatch; its gray border is drawn one pixel in so it stays inside the pixmap.
  QPixmap swatch(28, 14);
  swatch.fill(colour);
  QPainter p(&swatch);
  p.setPen(Qt::gray);
  p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
  button.setIcon(QIcon(swatch));
  button.setIconSize(swatch.size());
}

// The gradients in the order of TFillStyle.
constexpr const char* kFillNames[] = {"无",   "从左", "从右", "从上", "从下",
                                      "左上", "左下", "右上", "右下", "中心"};

}  // namespace

TfrmChartOptions::TfrmChartOptions(TGP& chart, TSYSResources* resources, QWidget* parent)
    : QDialog(parent),
      chart_(chart),
      resources_(resources),
      original_(TChartOptions::Of(chart)),
      options_(original_) {
  setObjectName("TfrmChartOptions");
  setWindowTitle(QStringLiteral("图表设置"));

  auto* view = new QGroupBox(QStringLiteral("显示"), this);
  view->setObjectName("grpView");
  board_ = Check("显示信息板", "chkBoard", view);
  top_ = Check("显示上边", "chkTop", view);
  bottom_ = Check("显示下边", "chkBottom", view);
  left_ = Check("显示左边", "chkLeft", view);
  right_ = Check("显示右边", "chkRight", view);
  bar3d_ = Check("立体图", "chkBar3d", view);
  high_ = Check("高清图像", "chkHigh", view);
  highLow_ = Check("标记最高最低价", "chkHighLow", view);
  curWindow_ = Check("标记当前窗口", "chkCurWindow", view);
  auto* viewGrid = new QGridLayout(view);
  QCheckBox* boxes[] = {board_, bar3d_, high_, highLow_, curWindow_, top_, bottom_, left_, right_};
  // The first five boxes fill column 0, rows 0 to 4, and the other four fill column 1, rows 0 to
  // 3. For example, i = 6 puts bottom_ at row 1, column 1.
  for (int i = 0; i < 9; ++i) viewGrid->addWidget(boxes[i], i < 5 ? i : i - 5, i < 5 ? 0 : 1);

  auto* bars = new QGroupBox(QStringLiteral("K线"), this);
  bars->setObjectName("grpBars");
  candles_ = new QRadioButton(QStringLiteral("蜡烛图"), bars);
  candles_->setObjectName("rbCandles");
  ohlc_ = new QRadioButton(QStringLiteral("美国线"), bars);
  ohlc_->setObjectName("rbOhlc");
  auto* barsRow = new QHBoxLayout(bars);
  barsRow->addWidget(candles_);
  barsRow->addWidget(ohlc_);
  barsRow->addStretch(1);

  auto* colours = new QGroupBox(QStringLiteral("背景"), this);
  colours->setObjectName("grpBackground");
  background_ = CommandButton(QStringLiteral("背景颜色…"), "btnBackground", colours);
  fill_ = new QComboBox(colours);
  fill_->setObjectName("cmbFill");
  // The item index equals the TFillStyle value, which ShowOptions and ReadControls convert with a
  // plain cast.
  for (const char* name : kFillNames) fill_->addItem(QString::fromUtf8(name));
  fillColor_ = CommandButton(QStringLiteral("渐变颜色…"), "btnFillColor", colours);
  QLabel* fillLabel = NamedLabel(QStringLiteral("渐变:"), "lblFill", colours);
  fillLabel->setBuddy(fill_);
  auto* colourRows = new QGridLayout(colours);
  colourRows->addWidget(background_, 0, 0, 1, 2);
  colourRows->addWidget(fillLabel, 1, 0);
  colourRows->addWidget(fill_, 1, 1);
  colourRows->addWidget(fillColor_, 2, 0, 1, 2);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* defaults = CommandButton(QStringLiteral("默认"), "btnDefaults", this);
  AddNamedButton(*buttons, QStringLiteral("确定"), "btnOK", QDialogButtonBox::AcceptRole)
      ->setDefault(true);
  AddNamedButton(*buttons, QStringLiteral("取消"), "btnCancel", QDialogButtonBox::RejectRole);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(view);
  layout->addWidget(bars);
  layout->addWidget(colours);
  layout->addLayout(ButtonRow(*buttons, {defaults}));
  setMinimumWidth(360);
  TranslateCaptions(resources_, *this);
  // Each gradient name is translated under the key "cmbFill(i)", with the built-in name as
  // fallback.
  for (int i = 0; i < fill_->count(); ++i)
    fill_->setItemText(i, FormText(resources_, *this, "cmbFill(" + std::to_string(i) + ")",
                                   kFillNames[i]));
  // Runs before the signals are connected; showing_ covers the later call from RestoreDefaults.
  ShowOptions();

  // Only candles_ is connected; toggling either radio button toggles it too, so this one
  // connection covers both.
  for (QCheckBox* box : boxes) connect(box, &QCheckBox::toggled, this, [this] { Apply(); });
  connect(candles_, &QRadioButton::toggled, this, [this] { Apply(); });
  connect(fill_, &QComboBox::currentIndexChanged, this, [this] { Apply(); });
  connect(background_, &QPushButton::clicked, this, [this] { ChooseBackground(); });
  connect(fillColor_, &QPushButton::clicked, this, [this] { ChooseFillColor(); });
  connect(defaults, &QPushButton::clicked, this, [this] { RestoreDefaults(); });
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  // Routed to the overridden reject, so cancelling restores the chart.
  connect(buttons, &QDialogButtonBox::rejected, this, &TfrmChartOptions::reject);
}

void TfrmChartOptions::ShowOptions() {
  showing_ = true;
  board_->setChecked(options_.Board);
  top_->setChecked(options_.Top);
  bottom_->setChecked(options_.Bottom);
  left_->setChecked(options_.Left);
  right_->setChecked(options_.Right);
  bar3d_->setChecked(options_.Bar3d);
  high_->setChecked(options_.High);
  highLow_->setChecked(options_.HighLow);
  curWindow_->setChecked(options_.CurWindow);
  (options_.KStyle == TKStyle::ksBar ? candles_ : ohlc_)->setChecked(true);
  fill_->setCurrentIndex(static_cast<int>(options_.Fill));
  ShowColour(*background_, options_.Background);
  ShowColour(*fillColor_, options_.FillColor);
  // A fill colour means nothing without a gradient, so its button is off for wNone.
  fillColor_->setEnabled(options_.Fill != TFillStyle::wNone);
  showing_ = false;
}

void TfrmChartOptions::ReadControls() {
  options_.Board = board_->isChecked();
  options_.Top = top_->isChecked();
  options_.Bottom = bottom_->isChecked();
  options_.Left = left_->isChecked();
  options_.Right = right_->isChecked();
  options_.Bar3d = bar3d_->isChecked();
  options_.High = high_->isChecked();
  options_.HighLow = highLow_->isChecked();
  options_.CurWindow = curWindow_->isChecked();
  // Only two styles are possible: whatever is not candles is read back as ksAmericia.
  options_.KStyle = candles_->isChecked() ? TKStyle::ksBar : TKStyle::ksAmericia;
  // An index of -1, when nothing is selected, is read as 0 (wNone).
  options_.Fill = static_cast<TFillStyle>(std::max(0, fill_->currentIndex()));
}

void TfrmChartOptions::Apply() {
  // Skips the signals fired while ShowOptions fills the controls.
  if (showing_) return;
  ReadControls();
  fillColor_->setEnabled(options_.Fill != TFillStyle::wNone);
  options_.ApplyTo(chart_);
}

void TfrmChartOptions::ChooseBackground() {
  // An invalid colour leaves the options and the chart as they were.
  const QColor colour = AskColor(this, background_->text(), options_.Background);
  if (!colour.isValid()) return;
  options_.Background = colour;
  ShowColour(*background_, colour);
  // Apply rereads only the controls; the colours live solely in options_, so the colour just
  // chosen survives.
  Apply();
}

void TfrmChartOptions::ChooseFillColor() {
  const QColor colour = AskColor(this, fillColor_->text(), options_.FillColor);
  if (!colour.isValid()) return;
  options_.FillColor = colour;
  ShowColour(*fillColor_, colour);
  Apply();
}

void TfrmChartOptions::RestoreDefaults() {
  // Fills the controls from default-constructed options with Apply suppressed, then applies the
  // defaults to the chart once.
  options_ = TChartOptions();
  ShowOptions();
  options_.ApplyTo(chart_);
}

void TfrmChartOptions::reject() {
  // Writes back only when the chart's settings differ from those found at opening.
  if (!(TChartOptions::Of(chart_) == original_)) original_.ApplyTo(chart_);
  QDialog::reject();
}

bool TfrmChartOptions::Edit(TGP& chart, TSYSResources* resources, QWidget* parent) {
  TfrmChartOptions dialog(chart, resources, parent);
  // Accepting leaves the preview applied, since nothing is undone on that path.
  return dialog.exec() == QDialog::Accepted;
}
