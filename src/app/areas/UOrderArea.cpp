// The order dialogs in the main window: the frame's trade requests (its
// actions, F9 included, and the views' double-clicks and clicks, which ask
// through the form) open them.
#include "app/UExplorer.h"
#include "app/UExplorerArea.h"
#include "ui/orders/UOrderDialogs.h"

namespace {

class TOrderArea : public TExplorerArea {
 public:
  using TExplorerArea::TExplorerArea;

  void ConnectActions() override {
    Form.NewOrder = [this](const std::string& symbol, int side, bool pending) {
      const TTradeType type = side == 0 ? TTradeType::ttSell : TTradeType::ttBuy;
      if (pending)
        OpenNewPendingOrder(Form.DM(), &Form, symbol, type);
      else
        OpenNewOrder(Form.DM(), &Form, symbol, type);
    };
    Form.ClosePosition = [this](const std::string& billId) {
      OpenClosePosition(Form.DM(), &Form, billId);
    };
    Form.StopLimit = [this](const std::string& billId) {
      OpenPositionStopLimit(Form.DM(), &Form, billId);
    };
    Form.ViewPendingOrder = [this](const std::string& billId) {
      OpenPendingOrder(Form.DM(), &Form, billId);
    };
  }
};

}  // namespace

REGISTER_EXPLORER_AREA(TOrderArea, 20);
