#pragma once
// One connection in the status bar: "connected", "reconnecting… N s" with
// the seconds since the drop, "not responding, reconnecting… N s" after a
// stall (both in red), "connected again". Driven by the channel's connect,
// disconnect and stall events, which it chains behind whatever handlers the
// channel already has (so a trading link shows connected only once the
// service has logged in again and reloaded) and gives back when destroyed.
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <functional>
#include <string>

class TIPClientBase;
class TSYSResources;

class TChannelStatus : public QLabel {
  Q_OBJECT
 public:
  enum class TState { Waiting, Connected, Down, Stalled, Again };

  // `nameKey`/`defaultName`: the resource key and default of the channel's name.
  TChannelStatus(TIPClientBase& channel, TSYSResources& resources, std::string nameKey,
                 std::string defaultName, QWidget* parent = nullptr);
  ~TChannelStatus() override;

  TState State() const { return state_; }
  void Refresh();

 private:
  void Connected();
  void Disconnected();
  void Stalled();

  using TEvent = std::function<void(TIPClientBase*, const std::string&, int)>;
  TIPClientBase& channel_;
  TSYSResources& resources_;
  std::string nameKey_, defaultName_;
  TEvent previousConnected_, previousDisconnected_, previousStalled_;
  TState state_ = TState::Waiting;
  QElapsedTimer down_;
  QTimer seconds_;
};
