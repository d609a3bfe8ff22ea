#pragma once
// The desktop's secret store (the freedesktop secret service or KWallet)
// through QtKeychain, for the secrets TClientConfig keeps out of user.cfg.
// Usable only while such a service is running on the session bus; otherwise
// every call is false at once and the secret stays in the file.
#include <string>

#include "Public/UClientConfig.h"

class TDesktopSecretStore : public TSecretStore {
 public:
  // `service` names the entries' owner in the store ("corvanta").
  explicit TDesktopSecretStore(std::string service = "corvanta");

  // A secret service answers on the session bus (and there is a Qt application).
  static bool ServiceRunning();

  bool Read(const std::string& key, std::string& secret) override;
  bool Write(const std::string& key, const std::string& secret) override;

  // How long one request may take before it counts as failed.
  static constexpr int kTimeOutMs = 5000;

 private:
  std::string service_;
};
