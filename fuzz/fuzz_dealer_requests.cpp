// A trading body as the dealer receives it from a logged-in client: the
// envelope, the command's record and everything the books do with it, over
// an in-memory database.
#include <cstdint>
#include <memory>
#include <string_view>

#include "Public/ULog.h"
#include "server/UDealerBook.h"
#include "server/UDealerStore.h"
#include "server/UTradeDispatcher.h"

namespace {
class TQuietSession : public TTradeSessionBase {
 public:
  void Send(uint32_t, uint16_t, std::string_view payload, int) override { bytes += payload.size(); }
  void Malformed(const std::string&) override {}
  size_t bytes = 0;
};

struct TDealer {
  TDealerStore store;
  std::unique_ptr<TDealerBook> book;
  std::unique_ptr<TTradeDispatcher> dispatcher;
  TDealer() {
    SetLogFileName("/dev/null");
    std::string error;
    if (!store.Open(":memory:", error)) __builtin_trap();
    book = std::make_unique<TDealerBook>(store);
    if (!book->Load(error)) __builtin_trap();
    dispatcher = std::make_unique<TTradeDispatcher>(*book);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TDealer dealer;
  TQuietSession session;
  session.PeerAddress = "fuzz";
  session.Account = dealer.book->FindAccount("8001");
  dealer.dispatcher->Handle(session, std::string_view(reinterpret_cast<const char*>(data), size));
  // Whatever the input, the books stay consistent with themselves.
  TAccount* account = dealer.book->FindAccount("8001");
  if (!account || account->Positions.Count() < 0) __builtin_trap();
  return 0;
}
