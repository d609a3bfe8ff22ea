#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "NetPeer.h"
#include "net/UIPTrading.h"
#include "protocol/UEnvelope.h"

namespace {

// A trading server in miniature: answers each request by a script, or holds
// the answer until the test releases it.
class TTradingPeer : public TNetPeer {
 public:
  TTradingPeer() : TNetPeer(true) {
    OnBody = [this](const std::string& body) {
      TEnvelope env;
      if (!DecodeEnvelope(body, env)) return;
      requests.push_back({env.Tag, env.Code, std::string(env.Payload)});
      if (hold) return;
      if (Script)
        Script(env);
      else
        Reply(env.Tag, static_cast<uint16_t>(env.Code + 1), env.Payload);
    };
  }
  struct TRequest {
    uint32_t Tag;
    uint16_t Code;
    std::string Payload;
  };
  void Reply(uint32_t tag, uint16_t code, std::string_view payload) {
    SendBody(EncodeEnvelope(tag, code, payload));
  }
  std::vector<TRequest> requests;
  bool hold = false;
  // Runs the event loop until `n` requests with a tag have arrived.
  bool AwaitTagged(size_t n) {
    return WaitUntil([&] {
      return static_cast<size_t>(std::count_if(requests.begin(), requests.end(),
                                               [](const TRequest& r) { return r.Tag != 0; })) >= n;
    });
  }
  std::function<void(const TEnvelope&)> Script;
};

struct TChannel {
  TIPClientTrading client;
  std::vector<std::pair<uint16_t, std::string>> pushes;
  explicit TChannel(int port) {
    client.Compress = true;
    client.RemoteHost = "127.0.0.1";
    client.RemotePort = port;
    client.OnRecvCommand = [this](TIPClientTrading*, uint16_t code, std::string_view data) {
      pushes.emplace_back(code, std::string(data));
    };
  }
  bool Send(uint16_t code, std::string_view data, int16_t& replyCode, std::string& reply) {
    std::string_view view;
    bool ok = client.SendData(code, data, replyCode, view);
    reply.assign(view);
    return ok;
  }
};

}  // namespace

TEST(IPClientTrading, RequestGetsItsReplyAndPushesGoToOnRecvCommand) {
  TLogCapture log;
  TTradingPeer peer;
  TChannel ch(peer.Port());
  int16_t code = 0;
  std::string reply;
  ASSERT_TRUE(ch.Send(306, "login record", code, reply));  // connects on demand
  EXPECT_EQ(code, 307);
  EXPECT_EQ(reply, "login record");
  ASSERT_EQ(peer.requests.size(), 1u);
  EXPECT_NE(peer.requests[0].Tag, 0u);

  // A reply of exactly the envelope: no data.
  peer.Script = [&](const TEnvelope& env) { peer.Reply(env.Tag, 101, ""); };
  ASSERT_TRUE(ch.Send(20, "x", code, reply));
  EXPECT_EQ(code, 101);
  EXPECT_TRUE(reply.empty());

  // A reply to a tag this connection never issued is not a push.
  peer.Reply(0xDEAD0001, 301, "stray");
  peer.Reply(peer.requests[0].Tag, 301, "answered already");
  peer.Reply(0, 5105, "pushed");
  peer.SendBody("\r");  // a keep-alive carries no envelope
  ASSERT_TRUE(WaitUntil([&] { return ch.pushes.size() == 1; }));
  EXPECT_EQ(ch.pushes[0], (std::pair<uint16_t, std::string>{5105, "pushed"}));
  EXPECT_EQ(log.Count("TIPClientTrading dropped a reply with tag 3735879681 code 301"), 1);
  EXPECT_EQ(log.Count("TIPClientTrading dropped a reply with tag"), 2);

  ASSERT_TRUE(ch.client.PostData(5301, "order"));
  ASSERT_TRUE(WaitUntil([&] { return peer.requests.size() == 3; }));
  EXPECT_EQ(peer.requests[2].Tag, 0u);
  EXPECT_EQ(peer.requests[2].Code, 5301);
}

TEST(IPClientTrading, TimeOutLogsBothLinesAndTheLateReplyIsAPush) {
  TLogCapture log;
  TTradingPeer peer;
  peer.hold = true;
  TChannel ch(peer.Port());
  ch.client.TimeOut = 300;
  int16_t code = 1;
  std::string reply = "stale";
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(ch.Send(0xFFFF, "ping", code, reply));
  EXPECT_GE(clock.elapsed(), 300);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(reply.empty());
  EXPECT_EQ(log.Count("TIPClientTrading.SendData TimeOut Code=65535"), 1);
  EXPECT_EQ(log.Count("TIPClientTrading.SendData no rev 65535"), 1);

  // The late reply is a push, once, and does not satisfy the slot's next
  // request.
  peer.Reply(peer.requests[0].Tag, 0xFFFF, "late");
  peer.Reply(peer.requests[0].Tag, 0xFFFF, "again");
  peer.Reply(0, 5105, "after");
  ASSERT_TRUE(WaitUntil([&] { return ch.pushes.size() == 2; }));
  EXPECT_EQ(ch.pushes[0].second, "late");
  EXPECT_EQ(ch.pushes[1].second, "after");
}

TEST(IPClientTrading, ADropEndsEveryWaitingRequestAtOnce) {
  TLogCapture log;
  TTradingPeer peer;
  peer.hold = true;
  TChannel ch(peer.Port());
  ch.client.TimeOut = 25000;
  ch.client.AutoReconnect = true;
  ch.client.SetKeepAliveInterval(60000);  // no reconnection during the test
  ch.client.SetConnected(true);
  ASSERT_TRUE(ch.client.Connected());
  bool innerDone = false, innerOk = true;
  // The inner request is issued while the outer one waits, and the peer
  // drops the connection while both wait.
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [&] {
      if (peer.AwaitTagged(2)) peer.DropClient();
    });
    int16_t code = 0;
    std::string reply;
    innerOk = ch.Send(6021, "inner", code, reply);
    innerDone = true;
  });
  QElapsedTimer clock;
  clock.start();
  int16_t code = 0;
  std::string reply;
  EXPECT_FALSE(ch.Send(2012, "outer", code, reply));
  EXPECT_TRUE(innerDone);
  EXPECT_FALSE(innerOk);
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(log.Count("TIPClientTrading.SendData connection lost Code=2012"), 1);
  EXPECT_EQ(log.Count("TIPClientTrading.SendData connection lost Code=6021"), 1);
  EXPECT_EQ(log.Count("TimeOut"), 0);

  // A one-way message while the link waits to come back is refused at once.
  EXPECT_FALSE(ch.client.Connected());
  clock.restart();
  EXPECT_FALSE(ch.client.PostData(5301, "order"));
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_EQ(log.Count("TIPClientTrading.PostData Code=5301 refused: the connection is down"), 1);

  // A request connects again, and its own reply comes.
  peer.hold = false;
  EXPECT_TRUE(ch.Send(2012, "again", code, reply));
  EXPECT_EQ(code, 2013);
}

TEST(IPClientTrading, NestedRequestsCompleteInEitherOrder) {
  for (bool innerFirst : {true, false}) {
    TTradingPeer peer;
    peer.hold = true;
    TChannel ch(peer.Port());
    std::string outerReply, innerReply;
    bool outerOk = false, innerOk = false;
    // The outer request's wait runs a timer that issues the inner request.
    QTimer::singleShot(20, [&] {
      int16_t code;
      innerOk = ch.Send(2, "inner", code, innerReply);
    });
    QTimer::singleShot(100, [&] {
      auto& outer = peer.requests.at(0);
      auto& inner = peer.requests.at(1);
      if (innerFirst) {
        peer.Reply(inner.Tag, 20, "for inner");
        peer.Reply(outer.Tag, 10, "for outer");
      } else {
        peer.Reply(outer.Tag, 10, "for outer");
        peer.Reply(inner.Tag, 20, "for inner");
      }
    });
    int16_t code;
    outerOk = ch.Send(1, "outer", code, outerReply);
    EXPECT_TRUE(outerOk);
    EXPECT_TRUE(innerOk);
    EXPECT_EQ(code, 10);
    EXPECT_EQ(outerReply, "for outer");
    EXPECT_EQ(innerReply, "for inner");
    EXPECT_NE(peer.requests[0].Tag, peer.requests[1].Tag);
  }
}

namespace {

// Issues `total` requests, each from inside the previous one's wait, while
// the peer holds every reply; `atDeepest` runs inside the innermost wait.
struct TNester {
  TChannel& ch;
  int total;
  std::function<void()> atDeepest;
  std::vector<int> results;  // 1 replied, 0 failed, per level
  void Level(int depth) {
    if (depth < total)
      QTimer::singleShot(0, [this, depth] { Level(depth + 1); });
    else if (atDeepest)
      QTimer::singleShot(0, atDeepest);
    int16_t code;
    std::string reply;
    bool ok = ch.Send(static_cast<uint16_t>(depth), "", code, reply);
    results.push_back(ok ? 1 : 0);
  }
};

}  // namespace

TEST(IPClientTrading, TheHundredAndFirstWaitingRequestFails) {
  TLogCapture log;
  TTradingPeer peer;
  peer.hold = true;
  TChannel ch(peer.Port());
  ch.client.TimeOut = 20000;
  ASSERT_TRUE(ch.client.PostData(0, ""));  // connect first
  TNester nester{ch, 101, nullptr, {}};
  nester.atDeepest = [&] {
    ASSERT_TRUE(peer.AwaitTagged(100));
    for (const auto& r : peer.requests)
      if (r.Tag) peer.Reply(r.Tag, r.Code, "ok");
  };
  nester.Level(1);
  ASSERT_EQ(nester.results.size(), 101u);
  EXPECT_EQ(nester.results.front(), 0);  // the innermost, 101st, returned first
  EXPECT_EQ(std::count(nester.results.begin(), nester.results.end(), 1), 100);
  EXPECT_EQ(log.Count("!!! Error TIPClientTrading Message pool to small"), 1);

  std::set<uint32_t> tags;
  for (const auto& r : peer.requests)
    if (r.Tag) tags.insert(r.Tag);
  EXPECT_EQ(tags.size(), 100u);  // unique among the requests in flight
}

TEST(IPClientTrading, OnlyTheSlotHandedOutLastFreeIsNotEnough) {
  TLogCapture log;
  TTradingPeer peer;
  peer.hold = true;
  TChannel ch(peer.Port());
  ch.client.TimeOut = 20000;
  ASSERT_TRUE(ch.client.PostData(0, ""));
  // 100 nested requests take slots 1..99 and then 0; the innermost gets its
  // reply at once, leaving slot 0, the one handed out last, as the only free.
  bool extraOk = true;
  TNester nester{ch, 100, nullptr, {}};
  nester.atDeepest = [&] {
    ASSERT_TRUE(peer.AwaitTagged(100));
    for (const auto& r : peer.requests)
      if (r.Code == 100) peer.Reply(r.Tag, r.Code, "first");
  };
  int repliedInner = 0;
  // After the innermost returns, the 99th level's wait issues one more.
  QTimer watcher;
  watcher.setInterval(5);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    if (nester.results.size() == 1 && repliedInner == 0) {
      repliedInner = 1;
      int16_t code;
      std::string reply;
      extraOk = ch.Send(999, "", code, reply);
      for (const auto& r : peer.requests)
        if (r.Tag && r.Code != 100) peer.Reply(r.Tag, r.Code, "rest");
    }
  });
  watcher.start();
  nester.Level(1);
  EXPECT_FALSE(extraOk);
  EXPECT_EQ(log.Count("!!! Error TIPClientTrading Message pool to small"), 1);
  EXPECT_EQ(std::count(nester.results.begin(), nester.results.end(), 1), 100);
}

TEST(IPClientTrading, PingServer) {
  TTradingPeer peer;
  peer.Script = [&](const TEnvelope& env) { peer.Reply(env.Tag, env.Code, ""); };
  TIPClientTrading client;
  client.Compress = true;
  client.TimeOut = 1000;
  client.RemoteHost = "home";
  client.RemotePort = 4791;
  int elapsed = -1;
  EXPECT_TRUE(client.PingServer("127.0.0.1", peer.Port(), elapsed));
  EXPECT_GE(elapsed, 0);
  EXPECT_EQ(client.RemoteHost, "home");
  EXPECT_EQ(client.RemotePort, 4791);
  ASSERT_EQ(peer.requests.size(), 1u);
  EXPECT_EQ(peer.requests[0].Code, 0xFFFF);
  EXPECT_EQ(peer.requests[0].Payload.size(), 1024u);
  EXPECT_FALSE(client.Connected());

  // A server answering with another code fails the probe.
  peer.Script = [&](const TEnvelope& env) { peer.Reply(env.Tag, 1, ""); };
  EXPECT_FALSE(client.PingServer("127.0.0.1", peer.Port(), elapsed));

  int untouched = 12345;
  EXPECT_FALSE(client.PingServer("127.0.0.1", FreePort(), untouched));
  EXPECT_EQ(untouched, 12345);
  EXPECT_FALSE(client.PingServer("", 1, untouched));
  EXPECT_FALSE(client.PingServer("127.0.0.1", 0, untouched));
}

TEST(IPClientTrading, NoServerMeansFalseAtOnce) {
  TLogCapture log;
  TChannel ch(FreePort());
  int16_t code = 5;
  std::string reply = "stale";
  EXPECT_FALSE(ch.Send(306, "x", code, reply));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(reply.empty());
  EXPECT_FALSE(ch.client.PostData(5301, "x"));
  EXPECT_EQ(log.Count("TIPClientTrading.SendData"), 0);  // nothing was sent, nothing timed out
}

// Liveness: an idle link is probed with the ping request; a peer that
// answers it keeps the link, one that answers nothing at all stalls it, and
// the stalled link is closed and reconnected.
TEST(IPClientTrading, AnIdleLinkIsProbedAndStallsWhenNothingAnswers) {
  TLogCapture log;
  TTradingPeer peer;
  TChannel ch(peer.Port());
  ch.client.AutoReconnect = true;
  ch.client.SetKeepAliveInterval(150);
  ch.client.SetStallTimeout(300);
  int stalled = 0;
  ch.client.OnStalled = [&](TIPClientBase*, const std::string&, int) { ++stalled; };
  peer.Script = [&](const TEnvelope& env) { peer.Reply(env.Tag, env.Code, {}); };
  ch.client.SetConnected(true);
  ASSERT_TRUE(ch.client.Connected());

  // Answered probes: several periods pass, the link stays, nothing leaks out.
  ASSERT_TRUE(WaitUntil([&] { return peer.requests.size() >= 4; }, 3000));
  EXPECT_EQ(stalled, 0);
  EXPECT_TRUE(ch.client.Connected());
  EXPECT_TRUE(ch.pushes.empty());
  for (const auto& r : peer.requests) {
    EXPECT_EQ(r.Code, kPingCode);
    EXPECT_NE(r.Tag, 0u);
  }
  EXPECT_EQ(log.Count("dropped a reply"), 0);

  // Silence: stalled within the idle period plus the deadline, then back.
  peer.hold = true;
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(WaitUntil([&] { return stalled == 1; }, 3000));
  EXPECT_LE(clock.elapsed(), 150 + 300 + 250);
  EXPECT_TRUE(ch.client.Stalled());
  EXPECT_EQ(log.Count("stalled"), 1);
  peer.hold = false;
  ASSERT_TRUE(WaitUntil([&] { return ch.client.Connected() && peer.Connections() == 2; }, 3000));
  EXPECT_FALSE(ch.client.Stalled());
}

// A request waiting on a link that stalls ends at the stall, not at its own
// (longer) time-out.
TEST(IPClientTrading, AStallEndsAWaitingRequest) {
  TTradingPeer peer;
  TChannel ch(peer.Port());
  ch.client.TimeOut = 20000;
  ch.client.SetKeepAliveInterval(100);
  ch.client.SetStallTimeout(200);
  peer.hold = true;
  QElapsedTimer clock;
  clock.start();
  int16_t code = 0;
  std::string reply;
  EXPECT_FALSE(ch.Send(301, "8001", code, reply));
  EXPECT_LT(clock.elapsed(), 2000);
}
