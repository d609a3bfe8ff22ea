// The news page of the main window: the dealer's feed for the resource
// language, first fetched when the window has started.
#include "Public/UClientConfig.h"
#include "Public/USYSResources.h"
#include "client/UAppDM.h"
#include "app/UExplorer.h"
#include "app/UExplorerArea.h"
#include "ui/news/UQvRSSNewsGrid.h"
#include "ui/news/URssFeed.h"

namespace {

class TNewsExplorerArea : public TExplorerArea {
 public:
  using TExplorerArea::TExplorerArea;

  void CreateViews() override {
    TAppDM& dm = Form.DM();
    news_ = new TQvRSSNewsGrid(nullptr);
    news_->Resources = dm.Resources.get();
    news_->LoadTitles();
    news_->ApplyBlueLook();
    news_->FeedUrl = NewsFeedUrl(dm.AppPath(), dm.Config->CVT_Host, dm.Resources->Language() == 1);
    Form.AddPage(TExplorerPage::News, news_, "tabNews", QStringLiteral("市场新闻"));
  }

  void Started() override { news_->SetActive(true); }

 private:
  TQvRSSNewsGrid* news_ = nullptr;  // owned by the form's pages
};

}  // namespace

REGISTER_EXPLORER_AREA(TNewsExplorerArea, 50);
