/*
 * Plays a trading server on loopback. Each incoming body is decoded and recorded in Requests, then
 * answered from Script, ignored, or answered by dropping the link, according to per-code counters.
 * Tests fill Script through Answer or direct assignment, and read Requests back through Count and
 * Last. The free helpers turn records and lists into reply payloads, and the two Script functions
 * script a whole practice account and its report queries.
 */
#include "ScriptedServer.h"

#include <cstring>
#include <tuple>

#include "Public/USerializer.h"
#include "model/UCustBillItem.h"
#include "model/UCustFunds.h"
#include "model/UCustomers.h"
#include "model/UProducts.h"
#include "protocol/UEnvelope.h"

TScriptedServer::TScriptedServer() : TNetPeer(true) {
  // Bodies that fail to decode are dropped without being recorded. Every decoded body is recorded
  // before any reply decision, so Count and Last also see ignored, dropped and one-way requests.
  OnBody = [this](const std::string& body) {
    TEnvelope env;
    if (!DecodeEnvelope(body, env)) return;
    Requests.push_back({env.Tag, env.Code, std::string(env.Payload)});
    if (env.Tag == 0) return;  // one-way
    // Ignore counters are checked before drop counters, so with both set for a code the ignores
    // are used up first. operator[] leaves a zero entry for codes never set, which reads as no
    // count.
    if (int& n = ignore_[env.Code]; n > 0) {
      --n;
      return;
    }
    if (int& n = drop_[env.Code]; n > 0) {
      --n;
      DropClient();
      return;
    }
    // A scripted code wins over the built-in probe echo. The reply carries the request's tag so
    // the client can pair it, and its code is the script's reply code, which need not equal the
    // request code.
    auto it = Script.find(env.Code);
    if (it != Script.end()) {
      TScriptedReply reply = it->second(std::string(env.Payload));
      SendBody(EncodeEnvelope(env.Tag, reply.Code, reply.Payload));
    } else if (env.Code == kPingCode) {
      SendBody(EncodeEnvelope(env.Tag, kPingCode, {}));
    }
  };
}

// Replaces any earlier script for the code with one that ignores the request payload and returns
// the same captured reply every time.
void TScriptedServer::Answer(uint16_t code, uint16_t replyCode, std::string payload) {
  Script[code] = [replyCode, payload](const std::string&) {
    return TScriptedReply{replyCode, payload};
  };
}

// Counts every recorded request with this code, including ones that were ignored, dropped or
// one-way.
int TScriptedServer::Count(uint16_t code) const {
  int n = 0;
  for (const TRequest& r : Requests) n += r.Code == code;
  return n;
}

// Searches from the newest request. The returned pointer points into Requests and becomes invalid
// once a later push_back reallocates the vector.
const TScriptedServer::TRequest* TScriptedServer::Last(uint16_t code) const {
  for (auto it = Requests.rbegin(); it != Requests.rend(); ++it)
    if (it->Code == code) return &*it;
  return nullptr;
}

// A push travels with tag 0, the same tag that marks a request as one-way.
void TScriptedServer::Push(uint16_t code, std::string_view payload) { Reply(0, code, payload); }

void TScriptedServer::Reply(uint32_t tag, uint16_t code, std::string_view payload) {
  SendBody(EncodeEnvelope(tag, code, payload));
}

std::string RecordBytes(const TCollectionItemEx& record) {
  // Serializes into a 64 KiB scratch buffer, then trims it to the length the record reports
  // writing.
  std::string bytes(65536, '\0');
  size_t length = 0;
  record.WriteObjectToBuf(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), length);
  bytes.resize(length);
  return bytes;
}

std::string ListBytes(TCollectionEx& list) {
  // Sizes the buffer at 4096 bytes per item plus 4096, so a three-item list gets 16384 bytes, then
  // trims to the written length.
  std::string bytes(size_t{4096} * static_cast<size_t>(list.Count()) + 4096, '\0');
  size_t length = 0;
  list.WriteToBuf(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), length);
  bytes.resize(length);
  return bytes;
}

std::string ErrorCodeBytes(int32_t code) {
  std::string bytes(4, '\0');
  // The four bytes are copied in host byte order.
  std::memcpy(bytes.data(), &code, 4);
  return bytes;
}

namespace {
// Builds a list of the given type, lets the caller add rows, and returns the list's serialized
// bytes.
template <class List, class Fill>
std::string MakeList(Fill fill) {
  List list;
  fill(list);
  return ListBytes(list);
}
}  // namespace

void ScriptDemoAccount(TScriptedServer& server) {
  server.Answer(
      2041, 2041, MakeList<TSYSParams>([](TSYSParams& l) {
        for (auto [id, value] : {std::pair{"PendBillUseMrg", "1"}, {"BatchCloseAll", "1"}}) {
          TSYSParamItem* p = l.Add();
          p->ParamId = id;
          p->ParamValue = value;
          p->State = 1;
        }
      }));
  // The company reply echoes the requested id, and only the id "root" gets the first name.
  server.Script[trade_code::kCompany] = [](const std::string& compId) {
    TCompanyItem company;
    company.CompId = compId;
    company.CName = compId == "root" ? "Corvanta Dealing Ltd" : "Branch One";
    company.Address = "1 Harbour Road";
    return TScriptedReply{2001, RecordBytes(company)};
  };
  server.Script[trade_code::kCustomer] = [](const std::string& custId) {
    TCustomerItem customer;
    customer.CustId = custId;
    customer.CompId = "C1";
    customer.FirstName = "Demo";
    customer.Balance = 10000;
    customer.Leverage = 100;
    customer.UnitSize = 100000;
    return TScriptedReply{301, RecordBytes(customer)};
  };
  server.Answer(
      2012, 2012, MakeList<TProducts>([](TProducts& l) {
        struct P {
          const char* symbol;
          const char* name;
          double unit;
          int kind;
          int amount;
        };
        for (P p : {P{"XAUUSD", "黄金", 0.01, 1, 100}, P{"EURUSD", "欧元", 0.0001, 1, 100000},
                    P{"NOTRD", "不可交易", 0.01, 1, 100}}) {
          TProductItem* item = l.Add();
          item->Symbol = p.symbol;
          item->DSymbol = p.symbol;
          item->sName = p.name;
          item->dUnit = p.unit;
          // Digits follow the unit: 0.0001 is below 0.001 and gets 4, while 0.01 gets 2.
          item->Digit = p.unit < 0.001 ? 4 : 2;
          item->itype = p.kind;
          item->DAmount = p.amount;
          item->State = 1;
          item->Rate = item->MRate = 1;
        }
      }));
  server.Answer(trade_code::kCompParams, trade_code::kCompParams,
                MakeList<TCompParams>([](TCompParams& l) {
                  TCompParamItem* row = l.Add();
                  row->CompId = "C1";
                  row->Symbol = "NOTRD";
                  row->CanTrade = 0;
                  row = l.Add();
                  row->CompId = "C1";
                  row->Symbol = "XAUUSD";
                  row->CanTrade = 1;
                }));
  server.Script[trade_code::kBills] = [](const std::string& payload) {
    TCustBill_Query query;
    size_t used = 0;
    // The reply depends on the decoded query. BillState 2 yields the pending order P100, and any
    // other state yields the open position B100, each tagged with the query's customer and state.
    query.ReadObjectFromBuf(reinterpret_cast<const uint8_t*>(payload.data()), payload.size(), used);
    TCustBills bills(query.BillState == 2);
    TCustBillItem* bill = bills.Add();
    bill->BillId = query.BillState == 2 ? "P100" : "B100";
    bill->CustId = query.CustId;
    bill->Symbol = "XAUUSD";
    bill->State = query.BillState;
    bill->itype = 1;
    bill->Qty = 1;
    bill->Amount = 100;
    bill->OpenPrice = 1900.5;
    bill->dUnit = 0.01;
    bill->usedMrg = 1000;
    bill->dtOpen = 46000.5;
    return TScriptedReply{6021, ListBytes(bills)};
  };
}

void ScriptReportQueries(TScriptedServer& server) {
  server.Answer(trade_code::kFundSumms, trade_code::kFundSumms,
                MakeList<TCustFundSumms>([](TCustFundSumms& l) {
                  TCustFundSummItem* s = l.Add();
                  s->CustId = "8001";
                  s->Balance_Start = 10000;
                  s->Amount_PL = -1234.5;
                  s->Amount_DP = 500;
                  s->Amount_WH = -200;
                  s->Amount_CF = -12.25;
                  // The end balance is the sum of the movements: 10000 - 1234.5 + 500 - 200 -
                  // 12.25 = 9053.25.
                  s->Balance_End = 9053.25;
                }));
  server.Answer(trade_code::kFunds, trade_code::kFunds, MakeList<TCustFunds>([](TCustFunds& l) {
                  for (auto [bill, day, amount] :
                       {std::tuple{"F2", 46002.0, -1234.5}, std::tuple{"F1", 46001.0, 500.0},
                        std::tuple{"F3", 46003.0, -200.0}}) {
                    TCustFundItem* f = l.Add();
                    f->BILLID = bill;
                    f->DTLOG = day;
                    f->AMOUNT = amount;
                    f->SYMBOL = "XAUUSD";
                    f->QTY = 2;
                    f->STYPE = "MO";
                    f->OPENPRICE = 1900.5;
                    f->CLOSEPRICE = 1888.25;
                  }
                }));
  server.Answer(trade_code::kHistory, trade_code::kHistory,
                MakeList<TCustHistorys>([](TCustHistorys& l) {
                  for (auto [bill, day] : {std::pair{"H2", 46002.5}, std::pair{"H1", 46001.5}}) {
                    TCustHistoryItem* h = l.Add();
                    h->OPENBILLID = bill;
                    h->CLOSEDT = day;
                    h->SYMBOL = "EURUSD";
                    h->AMOUNT = 250000;
                  }
                }));
}
