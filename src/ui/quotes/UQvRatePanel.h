#pragma once
// The quote panel: one price tile per product, in two columns grouped by
// tradability, one column or a flow of rows, by the panel's width. A click on
// a tile's sell or buy half asks for a trade, on its chart corner for a chart,
// on its title selects the product. Arrow keys move the selection, Enter asks
// for a trade on the selected product.
#include <QBasicTimer>
#include <QHash>
#include <QImage>
#include <QScrollArea>
#include <set>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Public/UTickRecord.h"
#include "ui/UGridEvents.h"
#include "ui/paint/UPriceTilePainter.h"

class TProducts;
class TProductItem;
class TSYSResources;
class TQvRatePanel;

class TQvTickControl : public QWidget {
  Q_OBJECT
 public:
  TQvTickControl(TQvRatePanel& panel, const TProductItem& product, QWidget* parent);

  const std::string& Symbol() const { return symbol_; }
  bool Tradable() const { return content_.Tradable; }
  const TTileContent& Content() const { return content_; }
  void SetLastTick(const TTickRecord& tick) { content_.LastTick = tick; }
  // False when unchanged.
  bool SetStaleSeconds(int seconds) {
    if (content_.StaleSeconds == seconds) return false;
    content_.StaleSeconds = seconds;
    return true;
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  TQvRatePanel& panel_;
  std::string symbol_;
  TTileContent content_;
};

class TQvRatePanel : public QScrollArea {
  Q_OBJECT
 public:
  explicit TQvRatePanel(QWidget* parent = nullptr);

  TOnSymbolTradeEvent OnSymbolTrade;
  TOnSymbolEvent OnSymbolSelected;
  TOnSymbolEvent OnSymbolNewChart;
  TSYSResources* SYSResources = nullptr;  // not owned; set before the products
  bool GroupByTradable = true;
  // The age in seconds of a stale price, -1 while fresh; asked every second.
  std::function<int(const std::string& symbol)> StaleSecondsOf;

  void SetProducts(TProducts* products);
  // Recreates the tiles from the product list (under its lock) and arranges them.
  void LoadProducts();
  void ApplyTick(const TTickRecord& tick);
  int FindTile(std::string_view symbol) const;
  void Arrange();

  int TileCount() const { return static_cast<int>(tiles_.size()); }
  TQvTickControl* Tile(int index) const { return tiles_[index]; }
  const std::string& SelectedSymbol() const { return selectedSymbol_; }
  const TTileLook& Look() const { return look_; }
  const QImage& Picture(bool rising) const { return rising ? tickUp_ : tickDown_; }
  std::string ClassResText(const std::string& key, const std::string& defaultText) const;

  // What the tiles report.
  void TileClicked(TQvTickControl& tile, QPoint point);
  void Select(const std::string& symbol, QObject* sender);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  void MarkDirty(int tile);

  QWidget* canvas_;
  std::vector<TQvTickControl*> tiles_;
  QHash<QString, int> tileOfSymbol_;
  TProducts* products_ = nullptr;
  std::string selectedSymbol_;
  TTileLook look_;
  QImage tickUp_, tickDown_;
  std::set<int> dirty_;
  QBasicTimer frame_;
  QBasicTimer ageing_;  // every second: stale prices age
};
