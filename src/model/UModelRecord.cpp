/*
 * Registers each record class of the trading data model with the record registry: fourteen
 * classes, from system parameters, products and company terms to customers, bills, funds, their
 * summary and query records, and messages.
 */
#include "model/UModelRecord.h"

#include "Public/URecordRegistry.h"
#include "model/UCustBillItem.h"
#include "model/UCustFunds.h"
#include "model/UCustomers.h"
#include "model/UMails.h"
#include "model/UProducts.h"

void RegisterModelRecords() {
  auto& registry = TRecordRegistry::Instance();
  registry.Register<TSYSParamItem>();
  registry.Register<TProductItem>();
  registry.Register<TCompParamItem>();
  registry.Register<TCustomerItem>();
  registry.Register<TCompanyItem>();
  registry.Register<TCustBillItem>();
  registry.Register<TCustBillSummItem>();
  registry.Register<TCustHistoryItem>();
  registry.Register<TCustTradeLogItem>();
  registry.Register<TCustBill_Query>();
  registry.Register<TCustFundItem>();
  registry.Register<TCustFundSummItem>();
  registry.Register<TCustFund_Query>();
  registry.Register<TMailItem>();
}
