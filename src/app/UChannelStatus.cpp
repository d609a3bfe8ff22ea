/*
 * Shows one session channel in a label as a coloured dot, the channel's name and its state. The
 * session's channelChanged and channelStalled signals move the state between Waiting, Connected,
 * Down, Stalled and Again, and each change calls Refresh, which rebuilds the text from the
 * resources. While the channel is down or stalled, a one-second timer keeps calling Refresh so
 * that the seconds since the first drop count up; reconnecting stops it.
 */
#include "app/UChannelStatus.h"

#include "Public/USYSResources.h"

TChannelStatus::TChannelStatus(TTradingSession& session, TTradingSession::TChannel channel,
                               TSYSResources& resources, std::string nameKey,
                               std::string defaultName, QWidget* parent)
    : QLabel(parent),
      session_(session),
      channel_(channel),
      resources_(resources),
      nameKey_(std::move(nameKey)),
      defaultName_(std::move(defaultName)) {
  // The session signals for every channel, so each label reacts only to its own.
  connect(&session, &TTradingSession::channelChanged, this,
          [this, channel](TTradingSession::TChannel which, bool connected) {
            if (which != channel) return;
            if (connected)
              Connected();
            else
              Disconnected();
          });
  connect(&session, &TTradingSession::channelStalled, this,
          [this, channel](TTradingSession::TChannel which) {
            if (which == channel) Stalled();
          });
  // A label created after the link is already up starts as connected, not waiting.
  if (session.ChannelConnected(channel)) state_ = TState::Connected;
  seconds_.setInterval(1000);
  connect(&seconds_, &QTimer::timeout, this, &TChannelStatus::Refresh);
  setContentsMargins(6, 0, 6, 0);
  Refresh();
}

void TChannelStatus::Connected() {
  // The handlers before us may have given the new connection up again.
  if (!session_.ChannelConnected(channel_)) return;
  // Coming back from a drop or a stall shows the separate "connected again" text instead of the
  // plain one.
  const bool wasDown = state_ == TState::Down || state_ == TState::Stalled;
  state_ = wasDown ? TState::Again : TState::Connected;
  seconds_.stop();
  Refresh();
}

void TChannelStatus::Disconnected() {
  // Repeated drop signals keep the first drop's start time, so the count of seconds is not reset.
  if (state_ == TState::Down || state_ == TState::Stalled) return;
  state_ = TState::Down;
  down_.start();
  seconds_.start();
  Refresh();
}

void TChannelStatus::Stalled() {
  // A stall that follows a drop keeps the drop's start time, so the seconds still count from the
  // first loss.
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
      // The seconds are whole and truncated: 12,345 ms since the drop shows 12.
      const size_t at = text.find("%d");
      if (at != std::string::npos) text.replace(at, 2, std::to_string(down_.elapsed() / 1000));
      colour = "#C53030";
      break;
    }
  }
  setText(QString("<span style=\"color:%1\">●</span> %2: %3")
              .arg(colour, QString::fromStdString(name), QString::fromStdString(text)));
}
