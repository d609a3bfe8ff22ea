#pragma once
// The logged-in account with the figures computed from its bills, and the
// dealer companies.
#include <cstdint>
#include <string>
#include <vector>

#include "Public/UMemDataSet.h"
#include "Public/USerializer.h"
#include "model/UModelRecord.h"

class TCustBills;

// ---- Customers -------------------------------------------------------------

class TCustomerItem : public TRecord<TCustomerItem, TCollectionDBItem>, public TReservedFields {
 public:
  std::string Address;
  int32_t Amount = 0;  // computed: open amount of all positions
  std::string Area;
  double Balance = 0;
  std::string BankCode;
  std::string BankName;
  int32_t bCanFund = 0;
  int32_t bCanTrade = 0;
  int32_t bOnline = 0;  // kept locally when the server pushes the record
  std::string Checksum;
  double Comm = 0;  // computed
  double CommScale = 0;
  std::string CompId;
  std::string Currency;
  std::string CustId;
  int32_t DefaultQty = 0;
  double dtLogin = 0;
  double dtLogout = 0;
  double dtOpen = 0;
  std::string Email;
  double Equity = 0;  // computed
  std::string Fax;
  std::string FirstName;
  int32_t iCustId = 0;
  std::string IDCard;
  std::string IPLogin;
  int32_t itype = 0;  // 0 practice, 1 live
  std::string LastName;
  int32_t Leverage = 0;
  double MC = 0;  // deducted from equity, as the server sends it
  double MinMC = 0;
  double Mnmt = 0;
  double MnmtScale = 0;
  std::string Mobile;
  double MTMpl = 0;  // computed: floating profit
  double Netpl = 0;  // computed: floating profit + commission + premium
  int32_t OpenTrades = 0;  // computed: bills counted
  std::string password;    // the password hash
  double Prms = 0;         // computed
  int32_t Qty = 0;         // computed: open quantity
  std::string Sale;
  int32_t State = 0;
  std::string Tel;
  int32_t UnitSize = 0;
  double usblMrg = 0;       // computed: usable margin
  double usblMrgScale = 0;  // computed: in percent of equity
  double usedMrg = 0;       // computed: used margin
  double usedMrgScale = 0;  // computed: in percent of equity

  // Not serialised.
  TCustBills* Positions = nullptr;      // not owned
  TCustBills* PendingOrders = nullptr;  // not owned
  bool UsePendingMargin = false;
  bool Calculated = false;

  static const TPropertyTable& PropertyTable();

  // Recomputes the account figures from the bills of this account; pending
  // orders count when asked for or when UsePendingMargin is set.
  void Recalc(bool includePending);
  // Recomputes only when a bill list reports a change.
  void RecalcIfChanged(bool includePending);
  // Equity over used margin in percent, to 2 decimals; 0 without margin.
  virtual double RiskRate() const;
  // UnitSize / 100000.
  double LotUnit() const;
};

class TCustomers : public TCollectionOf<TCustomerItem, TCollectionDBEx> {
 public:
  TCustomers();
  // The report's dataset layout of the account.
  static void FillFieldDefs(std::vector<TFieldDef>& defs);
};

// ---- Companies -------------------------------------------------------------

class TCompanyItem : public TRecord<TCompanyItem, TCollectionDBItem>, public TReservedFields {
 public:
  std::string AccountId;
  std::string Address;
  std::string CheckSum;
  std::string CName;  // full name
  double Comm = 0;
  double COMMRATE = 0;
  std::string CompId;
  int32_t CType = 0;
  std::string CustIdPrefix;
  double dtLogin = 0;
  double dtLogout = 0;
  double dtOpen = 0;
  std::string Email;
  std::string Fax;
  int32_t Grade = 0;
  std::string HomePage;
  std::string IPLogin;
  std::string Linker;  // contact person
  double Mnmt = 0;
  std::string Mobile;
  double MrgLimit = 0;
  double MrgLimitRate = 0;
  double MRGRATE = 0;
  double MTMPLRATE = 0;
  int32_t Online = 0;  // kept locally when the server pushes the record
  std::string OrderIdPrefix;
  std::string Password;
  std::string PCompID;  // parent company
  std::string PCustIdPrefix;
  std::string POrderIdPrefix;
  std::string PostCode;
  std::string QtyList;  // quantity choices of the order dialogs, ";"-separated
  std::string ShortName;
  int32_t state = 0;
  double TAXRATE = 0;
  std::string Tel;

  static const TPropertyTable& PropertyTable();
};

class TCompanys : public TCollectionOf<TCompanyItem, TCollectionDBEx> {
 public:
  TCompanys();
  // The report's dataset layout of a company.
  static void FillFieldDefs(std::vector<TFieldDef>& defs);
};
