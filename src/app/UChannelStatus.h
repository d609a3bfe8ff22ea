#pragma once
// One connection in the status bar: "connected", "reconnecting… N s" with
// the seconds since the drop, "not responding, reconnecting… N s" after a
// stall (both in red), "connected again". Driven by the session's channel
// signals, which come after the trading service's own handling (so a trading
// link shows connected only once the service has logged in again and
// reloaded).
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <string>

#include "client/UTradingSession.h"

class TSYSResources;

class TChannelStatus : public QLabel {
  Q_OBJECT
 public:
  enum class TState { Waiting, Connected, Down, Stalled, Again };

  // `nameKey`/`defaultName`: the resource key and default of the channel's name.
  TChannelStatus(TTradingSession& session, TTradingSession::TChannel channel,
                 TSYSResources& resources, std::string nameKey, std::string defaultName,
                 QWidget* parent = nullptr);

  TState State() const { return state_; }
  void Refresh();

 private:
  void Connected();
  void Disconnected();
  void Stalled();

  TTradingSession& session_;
  TTradingSession::TChannel channel_;
  TSYSResources& resources_;
  std::string nameKey_, defaultName_;
  TState state_ = TState::Waiting;
  QElapsedTimer down_;
  QTimer seconds_;
};
