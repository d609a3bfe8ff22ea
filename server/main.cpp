// corvanta-dealer: the dealer server, or its administration client.
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDataStream>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>

#include "Public/UAppFolder.h"

#include "server/UDealerOptions.h"
#include "server/UDealerServer.h"

namespace {
// Self-pipe: the signal handler only writes one byte, and the notifier on the read end turns that
// byte into a quit of the event loop.
int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  char c = 1;
  // write is allowed inside a signal handler; its result is ignored because a full pipe already
  // means a quit is pending.
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

// Returns 2 when no dealer can be reached. Otherwise it returns 0 if the printed answer starts
// with "ok" and 1 for anything else.
int RunAdmin(const TDealerOptions& options) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(AdminSocketPath(options.DataDir)));
  if (!socket.waitForConnected(5000)) {
    // A dealer of another user keeps its folder to itself.
    if (socket.error() == QLocalSocket::SocketAccessError)
      std::fprintf(stderr, "corvanta-dealer admin: permission denied: %s\n",
                   options.DataDir.c_str());
    else
      std::fprintf(stderr, "corvanta-dealer admin: no dealer running in %s\n",
                   options.DataDir.c_str());
    return 2;
  }
  QStringList words;
  for (const std::string& a : options.AdminCommand) words << QString::fromStdString(a);
  QDataStream out(&socket);
  // The command words travel as one serialized string list.
  out << words;
  socket.flush();
  QByteArray answer;
  // Reading continues after the dealer disconnects until the buffered bytes are drained, and stops
  // once ten seconds pass with no new data.
  while (socket.state() == QLocalSocket::ConnectedState || socket.bytesAvailable() > 0) {
    if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(10000)) break;
    answer += socket.readAll();
  }
  std::fwrite(answer.constData(), 1, static_cast<size_t>(answer.size()), stdout);
  return answer.startsWith("ok") ? 0 : 1;
}
}  // namespace

int main(int argc, char** argv) {
  if (AnswerVersionRequest(argc, argv, "corvanta-dealer")) return 0;
  TuneDealerMemory();
  QCoreApplication app(argc, argv);
  std::vector<std::string> args(argv + 1, argv + argc);
  TDealerOptions options;
  std::string error;
  if (!ParseDealerOptions(args, options, error)) {
    std::fprintf(stderr, "corvanta-dealer: %s\n%s", error.c_str(), kDealerUsage);
    return 2;
  }
  // Admin mode returns before umask and signal setup, so the client leaves no files and installs
  // no handlers.
  if (!options.AdminCommand.empty()) return RunAdmin(options);

  // Everything the dealer creates (database, log, socket) is its owner's alone.
  ::umask(077);
  if (::pipe(signalPipe) != 0) return 1;
  QSocketNotifier notifier(signalPipe[0], QSocketNotifier::Read);
  QObject::connect(&notifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // With SIGPIPE ignored, writing to a socket the peer has closed fails with an error instead of
  // ending the process.
  std::signal(SIGPIPE, SIG_IGN);

  TDealerServer dealer(options);
  if (!dealer.Start(error)) {
    std::fprintf(stderr, "corvanta-dealer: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", dealer.ReadyLine().c_str());
  // Flushed at once so a parent process reading stdout sees the ready line even when stdout is a
  // pipe.
  std::fflush(stdout);
  int rc = app.exec();
  // Reached after a signal or any other quit ends the event loop.
  dealer.Stop();
  return rc;
}
