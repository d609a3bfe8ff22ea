#include "net/UIPTrading.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "Public/ULog.h"
#include "protocol/UEnvelope.h"

namespace {
// A tag is the slot number (1..100) in its low 7 bits and a request sequence
// above them: non-zero, unique among the requests in flight, and a late reply
// to an abandoned request does not match the next request of its slot.
constexpr uint32_t kSlotBits = 7;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
}  // namespace

TIPClientTrading::TIPClientTrading(QObject* parent) : TIPClientBase(parent) {
  ProbeWhenIdle = true;
}

void TIPClientTrading::DoProbe() {
  // Slot bits 0: a tag no request carries. The payload is the server
  // probe's, which is what every dealer is known to answer.
  uint32_t tag = ++sequence_ << kSlotBits;
  if (tag == 0) tag = ++sequence_ << kSlotBits;  // 0 would read as a push
  SendBody(EncodeEnvelope(tag, kPingCode, std::string(kPingPayloadSize, '\0')));
}

int TIPClientTrading::TakeSlot() {
  // Circular from the slot after the cursor; the cursor itself comes last
  // and is never searched, so no slot is handed out twice in a row.
  for (int i = cursor_ + 1; i < kPoolSize; ++i)
    if (!slots_[i].InUse) return cursor_ = i;
  for (int i = 0; i < cursor_; ++i)
    if (!slots_[i].InUse) return cursor_ = i;
  Log("!!! Error TIPClientTrading Message pool to small");
  return -1;
}

uint32_t TIPClientTrading::NextTag(int slot) {
  ++sequence_;
  return (sequence_ << kSlotBits) | static_cast<uint32_t>(slot + 1);
}

bool TIPClientTrading::EnsureConnected() {
  if (!Connected()) SetConnected(true);
  return Connected();
}

bool TIPClientTrading::SendData(uint16_t code, std::string_view data, int16_t& replyCode,
                                std::string_view& replyData) {
  replyCode = 0;
  replyData = {};
  if (!EnsureConnected()) return false;
  int index = TakeSlot();
  if (index < 0) return false;
  TSlot& slot = slots_[index];
  slot.InUse = true;
  slot.Replied = false;
  slot.Dropped = false;
  slot.Tag = NextTag(index);

  if (!SendBody(EncodeEnvelope(slot.Tag, code, data))) {
    Log("Client.SetDataToSend Error");
    slot.InUse = false;
    return false;
  }

  if (!slot.Replied && !slot.Dropped) {
    QEventLoop wait;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);  // never before TimeOut has passed
    QObject::connect(&timer, &QTimer::timeout, &wait, &QEventLoop::quit);
    timer.start(TimeOut);
    slot.Waiter = &wait;
    wait.exec();
    slot.Waiter = nullptr;
  }

  TEnvelope reply;
  const bool replied = slot.Replied && DecodeEnvelope(slot.Reply, reply);
  if (replied) {
    replyCode = static_cast<int16_t>(reply.Code);
    replyData = reply.Payload;
  } else if (slot.Dropped) {
    LogFmt("TIPClientTrading.SendData connection lost Code=%u", unsigned{code});
  } else {
    LogFmt("TIPClientTrading.SendData TimeOut Code=%u", unsigned{code});
    // Its reply may still come on this connection, as a push.
    abandoned_.push_back(slot.Tag);
    if (abandoned_.size() > kMaxAbandoned) abandoned_.pop_front();
  }
  slot.InUse = false;
  slot.Replied = false;
  if (!replied) {
    LogFmt("TIPClientTrading.SendData no rev %u", unsigned{code});
    return false;
  }
  return true;
}

bool TIPClientTrading::PostData(uint16_t code, std::string_view data) {
  if (!Connected() && WasConnected()) {
    LogFmt("TIPClientTrading.PostData Code=%u refused: the connection is down", unsigned{code});
    return false;
  }
  if (!EnsureConnected()) return false;
  return SendBody(EncodeEnvelope(0, code, data));
}

bool TIPClientTrading::PingServer(const std::string& host, int port, int& elapsedMs) {
  if (host.empty() || port == 0) return false;
  std::string savedHost = RemoteHost;
  int savedPort = RemotePort;
  SetConnected(false);
  SetSocketTimeout(1000);
  RemoteHost = host;
  RemotePort = port;
  SetConnected(true);
  if (!Connected()) return false;

  QElapsedTimer clock;
  clock.start();
  int16_t replyCode = 0;
  std::string_view reply;
  bool ok = SendData(kPingCode, std::string(kPingPayloadSize, '\0'), replyCode, reply) &&
            static_cast<uint16_t>(replyCode) == kPingCode;
  elapsedMs = static_cast<int>(clock.elapsed());
  SetConnected(false);
  RemoteHost = savedHost;
  RemotePort = savedPort;
  return ok;
}

void TIPClientTrading::DoClientRevData(std::string_view data) {
  TEnvelope envelope;
  if (!DecodeEnvelope(data, envelope)) return;  // the keep-alive, for one
  if (envelope.Tag != 0 && (envelope.Tag & kSlotMask) == 0) return;  // a liveness probe's answer
  uint32_t index = (envelope.Tag & kSlotMask) - 1;
  if (envelope.Tag != 0 && index < kPoolSize && slots_[index].InUse &&
      slots_[index].Tag == envelope.Tag && !slots_[index].Dropped) {
    TSlot& slot = slots_[index];
    slot.Reply.assign(data);
    slot.Replied = true;
    if (slot.Waiter) slot.Waiter->quit();
  } else if (envelope.Tag != 0 && std::erase(abandoned_, envelope.Tag) == 0) {
    // Nothing of this connection asked for it: applying it as a push would
    // let a confused or hostile server change the account at will.
    LogFmt("TIPClientTrading dropped a reply with tag %u code %u: no request of this connection",
           envelope.Tag, unsigned{envelope.Code});
    return;
  } else {
    try {
      if (OnRecvCommand) OnRecvCommand(this, envelope.Code, envelope.Payload);
    } catch (const std::exception& e) {
      Log(std::string("TIPClientTrading.OnRecvCommand Failed ") + e.what());
    }
  }
  TIPClientBase::DoClientRevData(data);
}

void TIPClientTrading::DoConnected() {
  // Replies are never carried over from an earlier connection.
  abandoned_.clear();
}

void TIPClientTrading::DoDisconnected() {
  // No reply can come any more: wake every waiting request now rather than
  // at its time-out, so its caller can retry on the next connection.
  for (TSlot& slot : slots_) {
    if (!slot.InUse || slot.Replied) continue;
    slot.Dropped = true;
    if (slot.Waiter) slot.Waiter->quit();
  }
  abandoned_.clear();
}
