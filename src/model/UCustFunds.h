#pragma once
// The account's fund movements and fund summary, and the query record that
// asks the server for them. They carry data only; the terminal computes
// nothing from them.
#include <cstdint>
#include <string>
#include <vector>

#include "Public/UMemDataSet.h"
#include "Public/USerializer.h"

class TCustFundItem : public TRecord<TCustFundItem, TCollectionDBItem> {
 public:
  int32_t ACTIVE = 0;
  double AMOUNT = 0;
  int32_t AUTODO = 0;
  double BEFAMOUNT = 0;  // balance before the movement
  std::string BILLID;
  std::string BILLTYPE;
  double CLOSEPRICE = 0;
  std::string CompId;
  std::string CUSTID;
  std::string CustName;
  std::string DES;
  double DTCLOSE = 0;
  double DTLOG = 0;  // time of the movement
  double DTOPEN = 0;
  int32_t FID = 0;
  std::string FUNDTYPE;
  int32_t ITYPE = 0;  // side of the ticket
  double LASTAMOUNT = 0;  // balance after the movement
  double OPENPRICE = 0;
  int32_t QTY = 0;
  std::string STYPE;
  std::string SYMBOL;

  static const TPropertyTable& PropertyTable();
};

class TCustFunds : public TCollectionOf<TCustFundItem, TCollectionDBEx> {
 public:
  TCustFunds();
  // The report's dataset layout of fund movements.
  static void FillFieldDefs(std::vector<TFieldDef>& defs);
};

// The account's fund summary over a period.
class TCustFundSummItem : public TRecord<TCustFundSummItem, TCollectionDBItem> {
 public:
  double Amount_AD = 0;
  double Amount_CF = 0;
  double Amount_DP = 0;
  double Amount_DV = 0;
  double Amount_FC = 0;
  double Amount_PF = 0;
  double Amount_PL = 0;
  double Amount_WH = 0;
  double Balance = 0;
  double Balance_End = 0;
  double Balance_Start = 0;
  std::string compid;
  std::string CompName;
  std::string CustId;
  std::string custname;
  double dtEnd = 0;
  double dtStart = 0;
  double Equity = 0;
  int32_t HBillAmount = 0;
  double HBillNum = 0;
  int32_t HBillQty = 0;
  int32_t iCustId = 0;
  double MTMpl = 0;
  std::string Sale;
  double usedMrg = 0;

  static const TPropertyTable& PropertyTable();
};

class TCustFundSumms : public TCollectionOf<TCustFundSummItem, TCollectionDBEx> {
 public:
  TCustFundSumms();
  // The report's dataset layout of the fund summary.
  static void FillFieldDefs(std::vector<TFieldDef>& defs);
};

// The request record of the fund and fund-summary queries.
class TCustFund_Query : public TRecord<TCustFund_Query, TCollectionDBItem> {
 public:
  std::string CompId;
  std::string CustId;
  int32_t CustiType = 0;  // account type
  double dtEnd = 0;
  double dtStart = 0;
  int32_t ProState = 0;
  std::string stype;    // empty for all
  int32_t SubCust = 0;  // the terminal sends 1

  static const TPropertyTable& PropertyTable();
};
