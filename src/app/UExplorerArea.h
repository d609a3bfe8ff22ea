#pragma once
// How a window area joins the main window. Each area (quote board and
// grids, order dialogs, account dialogs and reports, charts, ...) is one
// class derived from TExplorerArea in a source file of its own, registered
// with REGISTER_EXPLORER_AREA. TfrmExplorer creates every registered area
// at creation, in `order`, and calls the hooks below; an area overrides only
// what it needs. The area reaches the core and the frame through the form
// passed to its constructor. Ticks, pushes and figures come from the core's
// session (Form.DM().Session): an area connects each view to the signals it
// needs in CreateViews, with the view as the context object, so nothing
// reaches a view that is gone; the main window relays none of them.
#include <functional>
#include <memory>
#include <vector>

class TfrmExplorer;

class TExplorerArea {
 public:
  explicit TExplorerArea(TfrmExplorer& form) : Form(form) {}
  virtual ~TExplorerArea() = default;
  TExplorerArea(const TExplorerArea&) = delete;
  TExplorerArea& operator=(const TExplorerArea&) = delete;

  // Creation, step 4: create the area's views and put them into the form's
  // regions and pages; give each grid its resources and data.
  virtual void CreateViews() {}
  // Creation, after every area's views exist: connect actions
  // (TfrmExplorer::Connect), set the form's cross-area requests, hook up the
  // area's view events.
  virtual void ConnectActions() {}

  // The start-up step (once, as soon as the window is shown), after the tick observers,
  // StartTicks and ClientReady.
  virtual void Started() {}

  // After the frame switched the look (grids below the form are switched by
  // the frame already) or the language (the form is retranslated and grid
  // titles reloaded already).
  virtual void LookChanged(bool /*dark*/) {}
  virtual void LanguageChanged() {}

 protected:
  TfrmExplorer& Form;
};

using TExplorerAreaFactory = std::function<std::unique_ptr<TExplorerArea>(TfrmExplorer&)>;

struct TExplorerAreaEntry {
  const char* Name;
  int Order;
  TExplorerAreaFactory Create;
};

// Every area registered, sorted by Order.
std::vector<TExplorerAreaEntry> ExplorerAreas();

struct TExplorerAreaRegistration {
  TExplorerAreaRegistration(const char* name, int order, TExplorerAreaFactory create);
};

// In the area's .cpp (at namespace scope):
//   REGISTER_EXPLORER_AREA(TQuoteArea, 10);
#define REGISTER_EXPLORER_AREA(AreaClass, order)                                    \
  static const TExplorerAreaRegistration AreaClass##_registration(                  \
      #AreaClass, order, [](TfrmExplorer& form) -> std::unique_ptr<TExplorerArea> { \
        return std::make_unique<AreaClass>(form);                                   \
      })
