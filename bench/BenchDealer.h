/*
 * Runs the dealer program as a child process with every port set to 0, then waits until it writes
 * a ready file naming the ports it bound. Start reads that file into ports, and the destructor
 * stops the process. The scratch folder dir_ holds the dealer's data folder and the ready file,
 * and callers put their own files in it too.
 */
#pragma once
// A corvanta-dealer on free loopback ports in a scratch folder, for the whole
// run of a benchmark program.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <map>
#include <string>

class TLocalDealer {
 public:
  // `extra`: further options (a tick rate, test switches).
  bool Start(const QStringList& extra = {}) {
    // If the temporary folder could not be made, nothing is started.
    if (!dir_.isValid()) return false;
    const QString ready = dir_.filePath("ready");
    process_.setProgram(CORVANTA_DEALER_PATH);
    process_.setArguments(QStringList{"--data", dir_.filePath("data"), "--trade-port", "0",
                                      "--tick-port", "0", "--history-port", "0", "--http-port",
                                      "0", "--ready-file", ready} +
                          extra);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start();
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms for up to 20 s. The file may be only partly written, so it is read again
    // on each pass until four distinct names have been parsed.
    while (clock.elapsed() < 20000) {
      QFile file(ready);
      if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
          const qsizetype eq = line.indexOf('=');
          // Lines without '=', or starting with it, are skipped. A line "trade=41234" sets
          // ports["trade"] to 41234, and a repeated name overwrites its entry.
          if (eq > 0) ports[line.left(eq).toStdString()] = line.mid(eq + 1).toInt();
        }
        if (ports.size() == 4) return true;
      }
      QThread::msleep(20);
    }
    // After a timeout the process is still running; only the destructor stops it.
    return false;
  }
  ~TLocalDealer() {
    process_.terminate();
    process_.waitForFinished(5000);
  }
  std::map<std::string, int> ports;
  QTemporaryDir dir_;

 private:
  QProcess process_;
};
