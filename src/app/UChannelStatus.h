#pragma once
// One connection in the status bar: "connected", "reconnecting… N s" with
// the seconds since the drop, "connected again". Driven by the session's
// channel signals.
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <string>

#include "client/UTradingSession.h"

class TSYSResources;

class TChannelStatus : public QLabel {
  Q_OBJECT
 public:
  enum class TState { Waiting, Connected, Down, Again };

  // `nameKey`/`defaultName`: the resource key and default of the channel's name.
  TChannelStatus(TTradingSession& session, TTradingSession::TChannel channel,
                 TSYSResources& resources, std::string nameKey, std::string defaultName,
                 QWidget* parent = nullptr);

  TState State() const { return state_; }
  void Refresh();

 private:
  void Connected();
  void Disconnected();

  TSYSResources& resources_;
  std::string nameKey_, defaultName_;
  TState state_ = TState::Waiting;
  QElapsedTimer down_;
  QTimer seconds_;
};
