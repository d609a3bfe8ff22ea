/*
 * Builds the tile panel: a scroll area whose canvas holds one TQvTickControl per product, each
 * placed by TileLayout. Each tile keeps its own price content and paints itself with the panel's
 * look and pictures. Tiles report clicks back to the panel, which turns them into trade, chart and
 * selection callbacks. Ticks and the once-a-second ageing pass only mark tiles as dirty; a frame
 * timer then repaints all dirty tiles at once. tileOfSymbol_ maps each upper-cased symbol to its
 * index in tiles_, so every lookup ignores case.
 */
#include "ui/quotes/UQvRatePanel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>
#include <mutex>

#include "Public/USYSResources.h"
#include "model/UProducts.h"
#include "ui/models/UQvGridModel.h"
#include "ui/paint/UGridPictures.h"
#include "ui/quotes/UTileLayout.h"

namespace {

QString KeyOf(std::string_view symbol) {
  // Upper-casing makes the hash lookup ignore case; KeyOf is used both when storing and when
  // searching.
  return QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size())).toUpper();
}

}  // namespace

// ---- TQvTickControl --------------------------------------------------------

TQvTickControl::TQvTickControl(TQvRatePanel& panel, const TProductItem& product, QWidget* parent)
    : QWidget(parent), panel_(panel), symbol_(product.Symbol) {
  setObjectName(QStringLiteral("tile_") + QString::fromStdString(product.Symbol));
  setFixedSize(TileLayout::kTileWidth, TileLayout::kTileHeight);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Labels come from the resources under the panel's class name. Without resources, the given
  // default is used.
  const auto label = [&](const char* key, const char* defaultText) {
    return QString::fromStdString(panel.ClassResText(key, defaultText));
  };
  content_.DisplayName = QString::fromStdString(product.sName);
  content_.SellLabel = label("Bid", "卖");
  content_.BuyLabel = label("Ask", "买");
  content_.LowLabel = label("Low", "最低");
  content_.HighLabel = label("High", "最高");
  content_.Digit = PriceDecimals(product);
  // Only a product in state 1 gets the sell and buy areas.
  content_.Tradable = product.State == 1;
  content_.LastTick.Symbol = product.Symbol;
  content_.LastTick.Bid = product.Bid;
  content_.LastTick.Ask = product.Ask;
  // High and low both start at the bid until the first tick replaces the record.
  content_.LastTick.High = product.Bid;
  content_.LastTick.Low = product.Bid;
}

void TQvTickControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintPriceTile(painter, rect(), content_, panel_.Look(), panel_.Picture(true),
                 panel_.Picture(false));
  // The dotted frame shows only while the panel has focus and this tile's exact symbol is the
  // selected one.
  if (panel_.hasFocus() && panel_.SelectedSymbol() == symbol_) {
    painter.setPen(QPen(panel_.Look().Text, 1, Qt::DotLine));
    painter.drawRect(rect().adjusted(3, 3, -4, -4));
  }
}

void TQvTickControl::mouseMoveEvent(QMouseEvent* event) {
  const bool hand = TileLayout::ShowsHand(event->position().toPoint(), size(), Tradable());
  if (hand)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

void TQvTickControl::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left-button release counts as a click.
  if (event->button() == Qt::LeftButton) panel_.TileClicked(*this, event->position().toPoint());
}

// ---- TQvRatePanel ----------------------------------------------------------

TQvRatePanel::TQvRatePanel(QWidget* parent)
    : QScrollArea(parent),
      canvas_(new QWidget),
      tickUp_(GridPicture("tick_up")),
      tickDown_(GridPicture("tick_down")) {
  setObjectName(QStringLiteral("TQvRatePanel"));
  setFocusPolicy(Qt::StrongFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  canvas_->setObjectName(QStringLiteral("ratePanelCanvas"));
  canvas_->setAutoFillBackground(true);
  QPalette palette = canvas_->palette();
  // The grey fills the gaps between the tiles.
  palette.setColor(QPalette::Window, QColor(0xE0, 0xE0, 0xE0));
  canvas_->setPalette(palette);
  setWidget(canvas_);
  resize(300, 300);
}

std::string TQvRatePanel::ClassResText(const std::string& key,
                                       const std::string& defaultText) const {
  return SYSResources ? SYSResources->GetText("TQvRatePanel", key, defaultText) : defaultText;
}

void TQvRatePanel::SetProducts(TProducts* products) {
  products_ = products;
  LoadProducts();
}

void TQvRatePanel::LoadProducts() {
  // The index map, the dirty set and the selection all refer to positions in tiles_, so they are
  // reset together with it.
  for (TQvTickControl* tile : tiles_) delete tile;
  tiles_.clear();
  tileOfSymbol_.clear();
  dirty_.clear();
  selectedSymbol_.clear();
  if (!products_) return;
  {
    std::lock_guard listLock(products_->Mutex());
    for (int i = 0; i < products_->Count(); ++i) {
      const TProductItem& product = *products_->Items(i);
      const QString key = KeyOf(product.Symbol);
      // For symbols that differ only in case, the first product keeps the tile and later ones get
      // none.
      if (tileOfSymbol_.contains(key)) continue;
      auto* tile = new TQvTickControl(*this, product, canvas_);
      // TileCount() before the push_back is the new tile's index.
      tileOfSymbol_.insert(key, TileCount());
      tiles_.push_back(tile);
      tile->show();
    }
  }
  // Tiles are arranged once, after all of them exist, and outside the list's lock.
  Arrange();
  // The first tile is selected directly, without Select, so no callback fires.
  if (!tiles_.empty()) selectedSymbol_ = tiles_.front()->Symbol();
}

int TQvRatePanel::FindTile(std::string_view symbol) const {
  return tileOfSymbol_.value(KeyOf(symbol), -1);
}

void TQvRatePanel::ApplyTick(const TTickRecord& tick) {
  // The ageing timer starts with the first tick, and only if there is an age source.
  if (StaleSecondsOf && !ageing_.isActive()) ageing_.start(1000, this);
  const int index = FindTile(TickSymbol(tick));
  // Ticks for symbols that have no tile are dropped.
  if (index < 0) return;
  tiles_[index]->SetLastTick(tick);
  MarkDirty(index);
}

void TQvRatePanel::MarkDirty(int tile) {
  dirty_.insert(tile);
  // The timer is started only when idle, so a stream of ticks cannot keep putting off the repaint.
  // Ticks that arrive within one frame share a single repaint.
  if (!frame_.isActive()) frame_.start(TQvGridModel::kFrameMs, Qt::PreciseTimer, this);
}

void TQvRatePanel::timerEvent(QTimerEvent* event) {
  if (event->timerId() == ageing_.timerId()) {
    for (int index = 0; index < static_cast<int>(tiles_.size()); ++index) {
      TQvTickControl& tile = *tiles_[index];
      const int seconds =
          tile.Content().LastTick.Time != 0 ? StaleSecondsOf(tile.Symbol()) : -1;
      // Only tiles whose age changed are repainted.
      if (tile.SetStaleSeconds(seconds)) MarkDirty(index);
    }
    return;
  }
  if (event->timerId() != frame_.timerId()) return QScrollArea::timerEvent(event);
  // Stopping the timer makes each frame a single shot; the next MarkDirty starts another one.
  frame_.stop();
  // These indexes are valid because LoadProducts clears dirty_ whenever it rebuilds tiles_.
  for (int index : dirty_) tiles_[index]->update();
  dirty_.clear();
}

void TQvRatePanel::Arrange() {
  std::vector<bool> tradable;
  tradable.reserve(tiles_.size());
  for (const TQvTickControl* tile : tiles_) tradable.push_back(tile->Tradable());
  // places comes back in the same order as tiles_, one entry per tile.
  const std::vector<QPoint> places =
      TileLayout::Arrange(viewport()->width(), tradable, GroupByTradable);
  QSize extent(0, 0);
  for (size_t i = 0; i < tiles_.size(); ++i) {
    tiles_[i]->move(places[i]);
    // The extent is the furthest right and bottom tile edge plus a small margin.
    extent = extent.expandedTo(QSize(places[i].x() + TileLayout::kTileWidth + 3,
                                     places[i].y() + TileLayout::kTileHeight + 1));
  }
  // The canvas is at least as large as the viewport, so its grey covers the whole visible area.
  canvas_->resize(extent.expandedTo(viewport()->size()));
}

void TQvRatePanel::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  Arrange();
}

void TQvRatePanel::Select(const std::string& symbol, QObject* sender) {
  const int before = FindTile(selectedSymbol_);
  selectedSymbol_ = symbol;
  // The previously selected tile is repainted to drop its focus frame.
  if (before >= 0) MarkDirty(before);
  const int now = FindTile(symbol);
  if (now >= 0) {
    MarkDirty(now);
    // Scrolls so the newly selected tile is fully in view.
    ensureWidgetVisible(tiles_[now], 0, 0);
  }
  // The callback fires even when the symbol has no tile.
  if (OnSymbolSelected) OnSymbolSelected(sender, symbol);
}

void TQvRatePanel::TileClicked(TQvTickControl& tile, QPoint point) {
  using TileLayout::THit;
  const THit hit = TileLayout::HitTest(point, tile.size(), tile.Tradable());
  switch (hit) {
    case THit::Sell:
    case THit::Buy:
      if (OnSymbolTrade)
        OnSymbolTrade(&tile, tile.Symbol(),
                      hit == THit::Sell ? TTradeType::ttSell : TTradeType::ttBuy);
      break;
    case THit::Chart:
      if (IsReferenceRate(tile.Symbol())) break;
      // A chart click sets the selection without Select, so no tile is repainted and
      // OnSymbolSelected does not fire.
      selectedSymbol_ = tile.Symbol();
      if (OnSymbolNewChart) OnSymbolNewChart(&tile, tile.Symbol());
      break;
    case THit::Title: Select(tile.Symbol(), &tile); break;
    case THit::None: break;
  }
}

void TQvRatePanel::keyPressEvent(QKeyEvent* event) {
  const int current = FindTile(selectedSymbol_);
  int next = current;
  switch (event->key()) {
    case Qt::Key_Left:
    // With nothing selected, current is -1, so Left or Up selects tile 0.
    case Qt::Key_Up: next = std::max(current - 1, 0); break;
    case Qt::Key_Right:
    case Qt::Key_Down: next = std::min(current + 1, TileCount() - 1); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter asks for a trade only on a tradable selected tile, and leaves the side open.
      if (current >= 0 && tiles_[current]->Tradable() && OnSymbolTrade)
        OnSymbolTrade(tiles_[current], selectedSymbol_, TTradeType::ttAll);
      return;
    default: return QScrollArea::keyPressEvent(event);
  }
  // With no tiles, Right gives min(0, -1) = -1, which this test rejects.
  if (next >= 0 && next != current) Select(tiles_[next]->Symbol(), tiles_[next]);
}
