// The payloads of replies and pushes: lists and records in the object
// format, queries of history and fund movements, and the fund summary.
#include <cmath>

#include "Public/UStrings.h"
#include "protocol/UWireBytes.h"
#include "server/UDealerBook.h"
#include "server/UDealerBookParts.h"

using namespace book;

TTradeResult Refusal(int32_t code, std::string billId) {
  TTradeResult r;
  r.BillId = std::move(billId);
  r.Status = kTradeStatusRefused;
  // The code is narrowed to 16 bits; billId is left empty when none is given.
  r.Code = static_cast<uint16_t>(code);
  return r;
}

std::string RecordBytes(const TCollectionItemEx& record) {
  TMemoryStream stream;
  record.WriteObjectToStream(stream);
  return std::string(stream.View());
}

bool ReadRecordPayload(std::string_view payload, TCollectionItemEx& record) {
  // An empty payload returns false without attempting a read.
  return !payload.empty() && ReadStoredRecord(payload, record);
}

std::string Int32Payload(int32_t value) {
  std::string out(4, '\0');
  // Writes four bytes in the layout wire::Put defines.
  wire::Put<int32_t>(reinterpret_cast<uint8_t*>(out.data()), value);
  return out;
}

// ---- Loads -----------------------------------------------------------------

namespace {
// A date with no time of day as the end of a period stands for that whole day.
double PeriodEnd(double dtEnd) {
  // A non-positive end means no upper bound; 1e9 lies past any end the callers pass.
  if (dtEnd <= 0) return 1e9;
  // A whole-day end such as 45000.0 becomes 45001 so that the whole day is covered, while 45000.5
  // is kept as it is.
  return dtEnd == std::floor(dtEnd) ? dtEnd + 1 : dtEnd;
}

template <class List>
std::string ListBytes(List& list) {
  // Records are concatenated with no count or separator between them.
  std::string out;
  for (int i = 0; i < list.Count(); ++i) out += RecordBytes(*list.Items(i));
  return out;
}
}  // namespace

std::string TDealerBook::ParamsPayload() {
  return ListBytes(params_);
}
std::string TDealerBook::ProductsPayload() {
  return ListBytes(products_);
}

bool TDealerBook::CompanyPayload(std::string_view compId, std::string& payload) {
  for (int i = 0; i < companies_.Count(); ++i)
    if (SameText(companies_.Items(i)->CompId, Trim(compId))) {
      payload = RecordBytes(*companies_.Items(i));
      return true;
    }
  return false;
}

std::string TDealerBook::CompParamsPayload(std::string_view compId) {
  std::string out;
  for (int i = 0; i < compParams_.Count(); ++i)
    if (SameText(compParams_.Items(i)->CompId, Trim(compId)))
      out += RecordBytes(*compParams_.Items(i));
  return out;
}

std::string TDealerBook::CustomerPayload(TAccount& account) {
  Recalc(account);
  // The record carries the digest its sessions logged in with, never
  // anything stored.
  account.Customer.password = account.SessionDigest;
  std::string bytes = RecordBytes(account.Customer);
  // The field is cleared again after serialization, so the record held in memory keeps no digest.
  account.Customer.password.clear();
  return bytes;
}

std::string TDealerBook::BillsPayload(TAccount& account, int state) {
  std::string out;
  // A state of -1 selects both lists; any other value selects neither and gives an empty payload.
  if (state == kStateOpen || state == -1) out += ListBytes(account.Positions);
  if (state == kStatePending || state == -1) out += ListBytes(account.Pending);
  return out;
}

std::string TDealerBook::HistoryPayload(TAccount& account, double from, double to, int limit) {
  std::string out;
  store_.EachBetween(kind::History, account.Customer.CustId, from, PeriodEnd(to), limit,
                     [&](const TStoredRow& row) { out.append(row.Body); });
  return out;
}

std::string TDealerBook::FundsPayload(TAccount& account, double from, double to,
                                      std::string_view fundType) {
  std::string out;
  TCustFundItem f;
  store_.EachBetween(kind::Fund, account.Customer.CustId, from, PeriodEnd(to), 0,
                     [&](const TStoredRow& row) {
                       // Rows are decoded only when filtering by type. An unreadable row is then
                       // dropped, but it is kept when there is no filter.
                       if (!fundType.empty() &&
                           (!ReadStoredRecord(row.Body, f) || !SameText(f.FUNDTYPE, fundType)))
                         return;
                       out.append(row.Body);
                     });
  return out;
}

std::string TDealerBook::FundSummPayload(TAccount& account, double from, double to) {
  const double end = PeriodEnd(to);
  TCustomerItem& c = account.Customer;
  Recalc(account);
  TCustFundSummItem s;
  s.CustId = c.CustId;
  s.iCustId = c.iCustId;
  s.custname = c.FirstName;
  s.compid = c.CompId;
  for (int i = 0; i < companies_.Count(); ++i)
    if (SameText(companies_.Items(i)->CompId, c.CompId)) s.CompName = companies_.Items(i)->CName;
  s.dtStart = from;
  s.dtEnd = to;
  bool started = false;
  TCustFundItem f;
  // Reading starts at 0 so that rows before `from` can set the opening balance: the last one seen
  // leaves its LASTAMOUNT. The first row inside the period replaces that with its BEFAMOUNT. Both
  // steps rely on rows arriving in time order.
  store_.EachBetween(kind::Fund, c.CustId, 0, end, 0, [&](const TStoredRow& row) {
    if (!ReadStoredRecord(row.Body, f)) return;
    if (f.DTLOG < from) {
      s.Balance_Start = f.LASTAMOUNT;
      return;
    }
    if (!started) s.Balance_Start = f.BEFAMOUNT;
    started = true;
    double* column = f.FUNDTYPE == "DP"   ? &s.Amount_DP
                     : f.FUNDTYPE == "WH" ? &s.Amount_WH
                     : f.FUNDTYPE == "PL" ? &s.Amount_PL
                     : f.FUNDTYPE == "CF" ? &s.Amount_CF
                     : f.FUNDTYPE == "PF" ? &s.Amount_PF
                     : f.FUNDTYPE == "FC" ? &s.Amount_FC
                     : f.FUNDTYPE == "DV" ? &s.Amount_DV
                                          : &s.Amount_AD;
    *column = Money(*column + f.AMOUNT);
    s.Balance_End = f.LASTAMOUNT;
  });
  // With no movement in the period, the closing balance equals the opening one.
  if (!started) s.Balance_End = s.Balance_Start;
  TCustHistoryItem h;
  int64_t qty = 0, amount = 0, count = 0;
  store_.EachBetween(kind::History, c.CustId, from, end, 0, [&](const TStoredRow& row) {
    if (!ReadStoredRecord(row.Body, h)) return;
    ++count;
    qty += h.QTY;
    amount += h.AMOUNT;
  });
  s.HBillNum = static_cast<double>(count);
  // Totals are summed in 64 bits and then saturated to 32 bits, so they cannot wrap.
  s.HBillQty = SaturatedInt32(qty);
  s.HBillAmount = SaturatedInt32(amount);
  // These are the account's current figures, not figures as of dtEnd.
  s.Balance = c.Balance;
  s.Equity = c.Equity;
  s.usedMrg = c.usedMrg;
  s.MTMpl = c.MTMpl;
  s.Sale = c.Sale;
  return RecordBytes(s);
}
