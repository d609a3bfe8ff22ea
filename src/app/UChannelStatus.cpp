#include "app/UChannelStatus.h"

#include "Public/USYSResources.h"
#include "net/UIPServer.h"

TChannelStatus::TChannelStatus(TIPClientBase& channel, TSYSResources& resources,
                               std::string nameKey, std::string defaultName, QWidget* parent)
    : QLabel(parent),
      channel_(channel),
      resources_(resources),
      nameKey_(std::move(nameKey)),
      defaultName_(std::move(defaultName)) {
  previousConnected_ = channel_.OnConnected;
  previousDisconnected_ = channel_.OnDisconnected;
  previousStalled_ = channel_.OnStalled;
  channel_.OnStalled = [this](TIPClientBase* sender, const std::string& host, int port) {
    if (previousStalled_) previousStalled_(sender, host, port);
    Stalled();
  };
  channel_.OnConnected = [this](TIPClientBase* sender, const std::string& host, int port) {
    if (previousConnected_) previousConnected_(sender, host, port);
    Connected();
  };
  channel_.OnDisconnected = [this](TIPClientBase* sender, const std::string& host, int port) {
    if (previousDisconnected_) previousDisconnected_(sender, host, port);
    Disconnected();
  };
  if (channel_.Connected()) state_ = TState::Connected;
  seconds_.setInterval(1000);
  connect(&seconds_, &QTimer::timeout, this, &TChannelStatus::Refresh);
  setContentsMargins(6, 0, 6, 0);
  Refresh();
}

TChannelStatus::~TChannelStatus() {
  channel_.OnConnected = previousConnected_;
  channel_.OnDisconnected = previousDisconnected_;
  channel_.OnStalled = previousStalled_;
}

void TChannelStatus::Connected() {
  // The handlers before us may have given the new connection up again.
  if (!channel_.Connected()) return;
  const bool wasDown = state_ == TState::Down || state_ == TState::Stalled;
  state_ = wasDown ? TState::Again : TState::Connected;
  seconds_.stop();
  Refresh();
}

void TChannelStatus::Disconnected() {
  if (state_ == TState::Down || state_ == TState::Stalled) return;
  state_ = TState::Down;
  down_.start();
  seconds_.start();
  Refresh();
}

void TChannelStatus::Stalled() {
  if (state_ != TState::Down && state_ != TState::Stalled) down_.start();
  state_ = TState::Stalled;
  seconds_.start();
  Refresh();
}

void TChannelStatus::Refresh() {
  const std::string name = resources_.GetText("", nameKey_, defaultName_);
  std::string text;
  const char* colour = "#1E7B34";
  switch (state_) {
    case TState::Waiting:
      text = resources_.GetText("", "ResConnecting", "连接中");
      colour = "#6B7280";
      break;
    case TState::Connected:
      text = resources_.GetText("", "ResConnected", "已连接");
      break;
    case TState::Again:
      text = resources_.GetText("", "ResConnectedAgain", "已重新连接");
      break;
    case TState::Down:
    case TState::Stalled: {
      text = state_ == TState::Down
                 ? resources_.GetText("", "ResReconnecting", "正在重新连接… %d 秒")
                 : resources_.GetText("", "ResStalledReconnecting", "无响应,正在重新连接… %d 秒");
      const size_t at = text.find("%d");
      if (at != std::string::npos) text.replace(at, 2, std::to_string(down_.elapsed() / 1000));
      colour = "#C53030";
      break;
    }
  }
  setText(QString("<span style=\"color:%1\">●</span> %2: %3")
              .arg(colour, QString::fromStdString(name), QString::fromStdString(text)));
}
