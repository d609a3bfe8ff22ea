#pragma once
// A trading server in miniature for the service and core tests: it answers
// each command code by a script, records every request, and pushes on demand.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "net/NetPeer.h"

class TCollectionItemEx;
class TCollectionEx;

struct TScriptedReply {
  uint16_t Code = 0;
  std::string Payload;
};

class TScriptedServer : public TNetPeer {
 public:
  TScriptedServer();

  struct TRequest {
    uint32_t Tag = 0;
    uint16_t Code = 0;
    std::string Payload;
  };
  std::vector<TRequest> Requests;

  // The answer to a command; a code without a script gets no reply. The
  // probe (0xFFFF) is echoed unless scripted otherwise.
  std::map<uint16_t, std::function<TScriptedReply(const std::string& payload)>> Script;
  void Answer(uint16_t code, uint16_t replyCode, std::string payload = {});
  // The next `n` requests of `code` get no reply.
  void Ignore(uint16_t code, int n) { ignore_[code] = n; }
  // The next `n` requests of `code` make the server drop the connection
  // instead of answering.
  void DropOn(uint16_t code, int n) { drop_[code] = n; }
  // A reply with any tag, as a confused or hostile server sends one.
  void Reply(uint32_t tag, uint16_t code, std::string_view payload);

  int Count(uint16_t code) const;
  const TRequest* Last(uint16_t code) const;
  void Push(uint16_t code, std::string_view payload);

 private:
  std::map<uint16_t, int> ignore_;
  std::map<uint16_t, int> drop_;
};

std::string RecordBytes(const TCollectionItemEx& record);
std::string ListBytes(TCollectionEx& list);
std::string ErrorCodeBytes(int32_t code);

// Scripts the nine loads of a practice account "8001" of company "C1":
// three products of which "NOTRD" the company may not trade, one open
// position and one pending order.
void ScriptDemoAccount(TScriptedServer& server);

// Scripts the report queries of account "8001": a fund summary, three fund
// movements and two closed trades, each list out of date order.
void ScriptReportQueries(TScriptedServer& server);
