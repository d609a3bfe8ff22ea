#include "ui/account/UCustFundInOut.h"

#include "Public/ToolsUtils.h"

void TfrmCustFundInOut::Open(const std::string& address) {
  if (!address.empty()) OpenUrl(address);
}
