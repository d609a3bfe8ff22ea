#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Public/UCompression.h"
#include "NetPeer.h"
#include "net/UIPServer.h"
#include "protocol/UEnvelope.h"

namespace {

struct TRecorder {
  std::vector<std::string> messages;
  int connected = 0, disconnected = 0;
  void Attach(TIPClientBase& client) {
    client.OnRecvData = [this](TIPClientBase*, const std::string&, std::string_view data, int) {
      messages.emplace_back(data);
    };
    client.OnConnected = [this](TIPClientBase*, const std::string&, int) { ++connected; };
    client.OnDisconnected = [this](TIPClientBase*, const std::string&, int) { ++disconnected; };
  }
};

void Aim(TIPClientBase& client, int port) {
  client.RemoteHost = "127.0.0.1";
  client.RemotePort = port;
}

// A client connected to an in-process peer, its events recorded.
struct TLink {
  TNetPeer peer;
  TIPClientBase client;
  TRecorder rec;
  explicit TLink(bool compress, bool autoReconnect = false, int keepAliveMs = 5000)
      : peer(compress) {
    client.Compress = compress;
    client.AutoReconnect = autoReconnect;
    client.SetKeepAliveInterval(keepAliveMs);
    rec.Attach(client);
    Aim(client, peer.Port());
    client.SetConnected(true);
  }
  // Connected, and the peer has taken the connection.
  bool Up() {
    return client.Connected() && WaitUntil([&] { return peer.HasClient(); });
  }
};

// A listening socket whose backlog is full: further SYNs get no answer
// until MakeRoom empties the queue.
class TFullBacklog {
 public:
  TFullBacklog() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    addr_.sin_family = AF_INET;
    addr_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr_;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr_), len);
    ::listen(fd_, 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr_), &len);
    for (int i = 0; i < 4; ++i) {
      int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      ::connect(f, reinterpret_cast<sockaddr*>(&addr_), len);
      fillers_.push_back(f);
    }
  }
  ~TFullBacklog() {
    MakeRoom();
    ::close(fd_);
  }
  int Port() const { return ntohs(addr_.sin_port); }
  // True once a filler's connection stands in the queue, filling it.
  bool Full() const {
    for (int f : fillers_) {
      pollfd p{f, POLLOUT, 0};
      if (::poll(&p, 1, 0) == 1 && p.revents == POLLOUT) return true;
    }
    return false;
  }
  void MakeRoom() {
    for (int f : fillers_) ::close(f);
    fillers_.clear();
    for (int a; (a = ::accept(fd_, nullptr, nullptr)) >= 0;) ::close(a);
  }

 private:
  int fd_;
  sockaddr_in addr_{};
  std::vector<int> fillers_;
};

// True while a socket on this machine is still sending SYNs to the port.
bool Attempting(int port) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const size_t colon = remote.find(':');
    if (state == "02" && colon != std::string::npos &&
        std::stoi(remote.substr(colon + 1), nullptr, 16) == port)
      return true;
  }
  return false;
}

}  // namespace

TEST(IPClientBase, DeliversSplitAndCoalescedMessagesWholeAndOnce) {
  for (bool compress : {false, true}) {
    TLogCapture log;
    TLink link(compress);
    auto& [peer, client, rec] = link;
    ASSERT_TRUE(link.Up());
    EXPECT_EQ(rec.connected, 1);

    std::string big(5000, 'q');
    std::string stream = EncodeFrame("one", compress) + EncodeFrame("two", compress) +
                         EncodeFrame(big, compress) + EncodeFrame("", compress);
    // Cut inside the third frame and inside its delimiter.
    size_t cut1 = stream.size() / 2, cut2 = stream.size() - 3;
    // Each piece is taken in before the next is sent.
    peer.SendRaw(stream.substr(0, cut1));
    ASSERT_TRUE(WaitUntil([&] { return rec.messages.size() >= 2; }));
    peer.SendRaw(stream.substr(cut1, cut2 - cut1));
    ASSERT_TRUE(WaitUntil([&] { return rec.messages.size() >= 3; }));
    peer.SendRaw(stream.substr(cut2));
    // A last message behind them: nothing is delivered twice before it.
    peer.SendBody("end");
    ASSERT_TRUE(WaitUntil([&] { return rec.messages.back() == "end"; }));
    EXPECT_EQ(rec.messages, (std::vector<std::string>{"one", "two", big, "", "end"})) << compress;
  }
}

TEST(IPClientBase, SendBufferFramesAndCompresses) {
  TLink link(true);
  auto& [peer, client, rec] = link;
  ASSERT_TRUE(link.Up());
  std::string body(300, 'z');
  client.SendBuffer(body);
  ASSERT_TRUE(WaitUntil([&] { return peer.Bodies.size() == 1; }));
  EXPECT_EQ(peer.Bodies[0], body);
  EXPECT_EQ(peer.Raw.substr(0, 4), std::string("\x2c\x01\x00\x00", 4));  // 300, little-endian
  EXPECT_EQ(peer.Raw.substr(peer.Raw.size() - 6), "SendOK");
  EXPECT_LT(peer.Raw.size(), 100u);
}

TEST(IPClientBase, UninflatableBodyIsDroppedAndTheConnectionKept) {
  TLogCapture log;
  TLink link(true);
  auto& [peer, client, rec] = link;
  ASSERT_TRUE(link.Up());
  peer.SendRaw(std::string("\x10\x00\x00\x00", 4) + "not a zlib stream" + "SendOK");
  peer.SendRaw(std::string("\xff\xff\xff\xff", 4) + "over the cap" + "SendOK");
  peer.SendBody("after");
  ASSERT_TRUE(WaitUntil([&] { return !rec.messages.empty(); }));
  EXPECT_EQ(rec.messages, std::vector<std::string>{"after"});
  EXPECT_TRUE(client.Connected());
  EXPECT_EQ(log.Count("TIPClientBase: dropped a message"), 2);
}

TEST(IPClientBase, KeepAliveWritesCarriageReturnWhileIdle) {
  EXPECT_EQ(TIPClientBase().KeepAliveInterval(), 5000);
  TLink link(true, true, 100);
  auto& peer = link.peer;
  ASSERT_TRUE(WaitUntil([&] { return peer.Bodies.size() >= 2; }));
  EXPECT_EQ(peer.Bodies[0], "\r");
  EXPECT_EQ(peer.Raw.substr(0, 14), "\rSendOK\rSendOK");  // uncompressed on the wire
}

TEST(IPClientBase, ReconnectsAfterThePeerDropsButNotAfterAnExplicitDisconnect) {
  TLink link(true, true, 200);
  auto& [peer, client, rec] = link;
  ASSERT_TRUE(link.Up());

  peer.DropClient();
  ASSERT_TRUE(WaitUntil([&] { return rec.disconnected == 1; }));
  EXPECT_TRUE(client.WasConnected());
  ASSERT_TRUE(WaitUntil([&] { return rec.connected == 2 && client.Connected(); }, 2000));
  EXPECT_EQ(peer.Connections(), 2);

  client.SetConnected(false);
  EXPECT_FALSE(client.WasConnected());
  // Four keep-alive periods pass without a reconnection.
  EXPECT_FALSE(WaitUntil([&] { return client.Connected() || peer.Connections() > 2; }, 800));
  EXPECT_EQ(peer.Connections(), 2);
  EXPECT_EQ(rec.connected, 2);

  // An explicit disconnect while a dropped link awaits its reconnection.
  client.SetConnected(true);
  ASSERT_TRUE(WaitUntil([&] { return peer.Connections() == 3 && peer.HasClient(); }));
  peer.DropClient();
  ASSERT_TRUE(WaitUntil([&] { return !client.Connected(); }));
  client.SetConnected(false);
  EXPECT_FALSE(WaitUntil([&] { return client.Connected() || peer.Connections() > 3; }, 800));
  EXPECT_EQ(peer.Connections(), 3);
}

TEST(IPClientBase, RefusedConnectionReturnsAtOnce) {
  TLogCapture log;
  TIPClientBase client;
  Aim(client, FreePort());
  QElapsedTimer clock;
  clock.start();
  client.SetConnected(true);
  EXPECT_FALSE(client.Connected());
  EXPECT_FALSE(client.WasConnected());
  EXPECT_LT(clock.elapsed(), 3000);  // well before the 5-second wait ends
  EXPECT_EQ(log.Count("!!Error: "), 1);
}

TEST(IPClientBase, UnansweredConnectionGivesUpAfterTheConnectWait) {
  EXPECT_EQ(TIPClientBase::kConnectWaitMs, 5000);
  TFullBacklog backlog;
  ASSERT_TRUE(WaitUntil([&] { return backlog.Full(); }));
  TLogCapture log;
  TIPClientBase client;
  client.SetConnectWait(400);  // the five seconds, shortened through the seam
  Aim(client, backlog.Port());
  QElapsedTimer clock;
  clock.start();
  client.SetConnected(true);
  qint64 elapsed = clock.elapsed();
  EXPECT_FALSE(client.Connected());
  EXPECT_GE(elapsed, 390);
  EXPECT_LT(elapsed, 4000);
}

TEST(IPClientBase, AnAttemptGivenUpDoesNotConnectLater) {
  // Room is made after the wait, so a retried SYN would be answered if the
  // attempt were still alive.
  TFullBacklog backlog;
  ASSERT_TRUE(WaitUntil([&] { return backlog.Full(); }));
  TLogCapture log;
  TIPClientBase client;
  TRecorder rec;
  rec.Attach(client);
  client.SetConnectWait(500);
  Aim(client, backlog.Port());
  client.SetConnected(true);
  EXPECT_FALSE(client.Connected());
  backlog.MakeRoom();
  EXPECT_FALSE(Attempting(backlog.Port())) << "the given-up socket still sends SYNs";
  // Past the first SYN retry, a second after the attempt began.
  EXPECT_FALSE(WaitUntil([&] { return client.Connected() || rec.connected > 0; }, 1200));
}

TEST(IPClientX, SplitsTheHeaderAndDropsShortMessages) {
  TLogCapture log;
  TNetPeer peer(true);
  TIPClientX client;
  client.Compress = true;
  std::vector<std::pair<uint16_t, std::string>> got;
  client.OnRecvDataX = [&](TIPClientX*, const std::string&, std::string_view data, uint16_t code,
                           int) {
    got.emplace_back(code, std::string(data));
    if (data == "boom") throw std::runtime_error("handler broke");
  };
  Aim(client, peer.Port());
  client.SetConnected(true);
  ASSERT_TRUE(WaitUntil([&] { return peer.HasClient(); }));
  peer.SendBody(std::string("\x91\x01\x00\x00", 4));  // 4 bytes: no event
  peer.SendBody(EncodePriceMessage(0xFFFF, ""));
  peer.SendBody(EncodePriceMessage(401, "boom"));
  peer.SendBody(EncodePriceMessage(401, "ticks"));
  peer.SendBody(EncodePriceMessage(402, "end"));  // everything before it has been handled
  ASSERT_TRUE(WaitUntil([&] { return !got.empty() && got.back().first == 402; }));
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0], (std::pair<uint16_t, std::string>{0xFFFF, ""}));
  EXPECT_EQ(got[2], (std::pair<uint16_t, std::string>{401, "ticks"}));
  EXPECT_EQ(log.Count("TIPClientX.DoClientRevData Failed handler broke"), 1);
}

TEST(IPClientX, ABodyInflatingBeyondFourMebibytesIsDroppedBeforeInflating) {
  EXPECT_EQ(TIPClientBase().MaxInflatedSize(), kMaxDecompressedSize);  // the trading channel's cap
  TLogCapture log;
  TNetPeer peer(true);
  TIPClientX client;
  client.Compress = true;
  std::vector<size_t> sizes;
  client.OnRecvDataX = [&](TIPClientX*, const std::string&, std::string_view data, uint16_t,
                           int) { sizes.push_back(data.size()); };
  Aim(client, peer.Port());
  client.SetConnected(true);
  ASSERT_TRUE(WaitUntil([&] { return peer.HasClient(); }));
  // Valid ticks, highly compressible: a 64 MiB body in a small frame, then
  // one just over the cap, then one at it.
  for (size_t size : {size_t{64} << 20, (size_t{4} << 20) + 1, size_t{4} << 20})
    peer.SendBody(EncodePriceMessage(401, std::string(size - 5, '\x01')));
  ASSERT_TRUE(WaitUntil([&] { return !sizes.empty(); }));
  EXPECT_EQ(sizes, std::vector<size_t>{(size_t{4} << 20) - 5});
  EXPECT_EQ(log.Count("exceeds the limit"), 2);
  EXPECT_EQ(log.Count("TIPClientBase: dropped a message from"), 2);
  EXPECT_TRUE(client.Connected());
}

// Without probing, silence counts only while traffic is due.
TEST(IPClientBase, SilenceStallsOnlyWhileTrafficIsDue) {
  TLink link(true, true, 100);
  auto& [peer, client, rec] = link;
  ASSERT_TRUE(link.Up());
  bool due = false;
  int stalled = 0;
  client.ExpectTraffic = [&] { return due; };
  client.OnStalled = [&](TIPClientBase*, const std::string&, int) { ++stalled; };
  client.SetStallTimeout(200);
  // Messages keep it alive while due; silence that is not due does not count.
  for (int i = 0; i < 6; ++i) {
    QTimer::singleShot(i * 100, &peer, [&] { peer.SendBody("tick"); });
  }
  EXPECT_FALSE(WaitUntil([&] { return stalled > 0; }, 900));
  due = true;
  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(WaitUntil([&] { return stalled == 1; }, 2000));
  EXPECT_LE(clock.elapsed(), 200 + 250);
  EXPECT_EQ(rec.disconnected, 1);
  ASSERT_TRUE(WaitUntil([&] { return rec.connected == 2; }, 2000));
}
