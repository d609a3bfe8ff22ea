/*
 * Reads and writes secrets through QtKeychain jobs run synchronously. Read and Write first check
 * that a secret service is registered on the session D-Bus, then start a job and wait for it in a
 * nested event loop limited to kTimeOutMs. An empty secret deletes the entry instead of writing
 * it, and deleting an entry that is not there still counts as success.
 */
#include "client/UDesktopSecrets.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include "Public/ULog.h"

namespace {

// Runs the job in a nested event loop that its end or the time-out ends;
// true when it finished without an error other than `tolerated`.
bool RunJob(QKeychain::Job& job, QKeychain::Error tolerated = QKeychain::NoError) {
  // The job is a stack object owned by the caller, so it must not delete itself once finished.
  job.setAutoDelete(false);
  QEventLoop loop;
  bool finished = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  // The timer belongs to the loop, so it goes away with it. It quits the loop without setting
  // `finished`, which is how a time-out is told apart from the job's end.
  QTimer::singleShot(TDesktopSecretStore::kTimeOutMs, &loop, &QEventLoop::quit);
  job.start();
  // The job may already have finished during start(); entering the loop then would only wait out
  // the time-out.
  if (!finished) loop.exec();
  if (!finished) {
    Log("TDesktopSecretStore: the secret service did not answer in time");
    return false;
  }
  // `tolerated` lets the delete in Write accept EntryNotFound as success.
  if (job.error() != QKeychain::NoError && job.error() != tolerated) {
    Log("TDesktopSecretStore: " + job.errorString().toStdString());
    return false;
  }
  return true;
}

}  // namespace

TDesktopSecretStore::TDesktopSecretStore(std::string service) : service_(std::move(service)) {}

bool TDesktopSecretStore::ServiceRunning() {
  if (!QCoreApplication::instance()) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  for (const char* name : {"org.freedesktop.secrets", "org.kde.kwalletd6", "org.kde.kwalletd5"})
    if (bus.interface()->isServiceRegistered(QString::fromLatin1(name))) return true;
  return false;
}

bool TDesktopSecretStore::Read(const std::string& key, std::string& secret) {
  if (!ServiceRunning()) return false;
  QKeychain::ReadPasswordJob job(QString::fromStdString(service_));
  job.setKey(QString::fromStdString(key));
  if (!RunJob(job) ) return false;
  secret = job.textData().toStdString();
  return true;
}

bool TDesktopSecretStore::Write(const std::string& key, const std::string& secret) {
  if (!ServiceRunning()) return false;
  // An empty secret removes the entry; with EntryNotFound tolerated, removing one that never
  // existed is true.
  if (secret.empty()) {
    QKeychain::DeletePasswordJob job(QString::fromStdString(service_));
    job.setKey(QString::fromStdString(key));
    return RunJob(job, QKeychain::EntryNotFound);
  }
  QKeychain::WritePasswordJob job(QString::fromStdString(service_));
  job.setKey(QString::fromStdString(key));
  job.setTextData(QString::fromStdString(secret));
  return RunJob(job);
}
