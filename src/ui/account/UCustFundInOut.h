#pragma once
// "资金管理": the dealer's fund page. This build has no embedded browser, so
// the page opens in the desktop's browser.
#include <string>

class TfrmCustFundInOut {
 public:
  static void Open(const std::string& address);
};
