// Real proxies from Debian's packages, started on free loopback ports with
// configuration files of their own, carrying real requests to an in-process
// trading peer.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>

#include <fstream>
#include <memory>
#include <string>

#include "NetPeer.h"
#include "net/UIPTrading.h"
#include "protocol/UEnvelope.h"
#include "support/TestSupport.h"

namespace {

// These are the credentials the guarded proxies accept. kUser is also sent as the SOCKS4 user id.
constexpr const char* kUser = "cvtuser";
constexpr const char* kPassword = "Secr3t";
// crypt(3) SHA-512 of kPassword, for the proxy's own password file.
constexpr const char* kPasswordHash =
    "$6$cvtsalt$wxOSnzwUNnzEQig8pUZli1e7q6brPWXa8g42qlOfxeeLMSA9u1aBr4YEsMTDQ6yLRHkwr9PpvyU3eP/"
    "Tdb6/j/";

// Searches PATH first, then /usr/sbin and /usr/bin. It returns an empty string when neither search
// finds the program, and Start reports that as a failure.
std::string FindProgram(const char* name) {
  QString path = QStandardPaths::findExecutable(name);
  if (path.isEmpty()) path = QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin"});
  return path.toStdString();
}

bool Accepts(int port) {
  QTcpSocket probe;
  probe.connectToHost("127.0.0.1", static_cast<quint16>(port));
  // Succeeds only if a connection completes within 200 ms.
  return probe.waitForConnected(200);
}

// A proxy process, stopped when the object goes.
class TProxy {
 public:
  // Asks the process to stop and waits up to three seconds. If it is still running, it is killed
  // and given one more second to finish.
  ~TProxy() {
    if (process_.state() != QProcess::NotRunning) {
      process_.terminate();
      if (!process_.waitForFinished(3000)) process_.kill();
      process_.waitForFinished(1000);
    }
  }
  // Starts the program and waits until it listens on `port`.
  void Start(const std::string& program, const QStringList& args, int port,
             const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    // ASSERT_* inside a void member only returns from Start, so the caller carries on after a
    // failed start; gtest still marks the test as failed.
    ASSERT_FALSE(program.empty()) << "proxy program missing: run scripts/setup";
    port_ = port;
    process_.setProcessEnvironment(env);
    // Merging stdout and stderr lets the failure message below show whatever the proxy printed.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(QString::fromStdString(program), args);
    ASSERT_TRUE(process_.waitForStarted(3000)) << program;
    // Polls for up to ten seconds, because the process can be running well before it binds its
    // port.
    ASSERT_TRUE(WaitUntil([&] { return Accepts(port); }, 10000))
        << program << " does not listen: " << process_.readAll().toStdString();
  }
  int Port() const { return port_; }

 private:
  QProcess process_;
  int port_ = 0;
};

std::string CurrentUserName() {
  const passwd* pw = getpwuid(getuid());
  // Falls back to root when the uid has no passwd entry.
  return pw ? pw->pw_name : "root";
}

// dante: SOCKS4 and SOCKS5, without or with user and password. The password
// check reads a passwd and shadow file of the test's own through nss_wrapper.
void StartDante(TProxy& proxy, const TempDir& dir, const std::string& name, bool withPassword) {
  int port = FreePort();
  std::string self = CurrentUserName();
  std::string conf = dir.File(name + ".conf");
  // Both user settings name the current user. The username socksmethod makes SOCKS5 clients
  // authenticate, while none accepts them without credentials.
  WriteAll(conf, "logoutput: " + dir.File(name + ".log") + "\n" +
                     "internal: 127.0.0.1 port = " + std::to_string(port) + "\n" +
                     "external: 127.0.0.1\n"
                     "clientmethod: none\n"
                     "socksmethod: " +
                     (withPassword ? "username" : "none") + "\n" + "user.privileged: " + self +
                     "\n" + "user.unprivileged: " + self + "\n" +
                     "client pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n}\n"
                     "socks pass {\n  from: 127.0.0.0/8 to: 0.0.0.0/0\n  command: connect\n}\n");
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The wrapped passwd file lists the current user, so the proxy's lookup of that user still
  // works. It also lists kUser, whose hash is in the wrapped shadow file. The wrapper is preloaded
  // so the proxy reads these files instead of the system's.
  if (withPassword) {
    uid_t uid = getuid();
    gid_t gid = getgid();
    WriteAll(dir.File("passwd"), self + ":x:" + std::to_string(uid) + ":" + std::to_string(gid) +
                                     "::/:/bin/sh\n" + kUser +
                                     ":x:4242:4242::/nonexistent:/bin/false\n");
    WriteAll(dir.File("group"), self + ":x:" + std::to_string(gid) + ":\n" + kUser + ":x:4242:\n");
    WriteAll(dir.File("shadow"),
             std::string(kUser) + ":" + kPasswordHash + ":19000:0:99999:7:::\n");
    env.insert("LD_PRELOAD", "libnss_wrapper.so");
    env.insert("NSS_WRAPPER_PASSWD", QString::fromStdString(dir.File("passwd")));
    env.insert("NSS_WRAPPER_GROUP", QString::fromStdString(dir.File("group")));
    env.insert("NSS_WRAPPER_SHADOW", QString::fromStdString(dir.File("shadow")));
  }
  proxy.Start(FindProgram("danted"), {"-f", QString::fromStdString(conf), "-N", "1"}, port, env);
}

// tinyproxy: HTTP CONNECT, optionally with Basic user and password.
void StartTinyproxy(TProxy& proxy, const TempDir& dir, const std::string& name, bool withPassword) {
  int port = FreePort();
  std::string conf = dir.File(name + ".conf");
  // tinyproxy takes the plain password from its configuration, so no hash is needed here.
  WriteAll(conf, "Port " + std::to_string(port) + "\nListen 127.0.0.1\nTimeout 60\n" +
                     "MaxClients 20\nLogFile \"" + dir.File(name + ".log") + "\"\n" +
                     "LogLevel Info\nAllow 127.0.0.1\n" +
                     (withPassword ? std::string("BasicAuth ") + kUser + " " + kPassword + "\n"
                                   : std::string()));
  proxy.Start(FindProgram("tinyproxy"), {"-d", "-c", QString::fromStdString(conf)}, port);
}

// Describes one connection attempt: the proxy and its protocol, the target host as given to the
// client, the credentials, and whether the connection should succeed.
struct TCase {
  const char* name;
  uint8_t type;
  TProxy* proxy;
  std::string host;  // the target as the client names it
  std::string user, password;
  bool works;
};

// A request and its reply through the proxy, then a push from the server.
void CheckThrough(const TCase& c) {
  SCOPED_TRACE(c.name);
  // Each case gets a fresh peer that compresses like the client, so Connections() counts only this
  // case's attempts.
  TNetPeer peer(true);
  // Answers every request that has a nonzero tag, reusing that tag with an OK code and the payload
  // plus " back". Messages with tag 0 get no answer.
  peer.OnBody = [&](const std::string& body) {
    TEnvelope env;
    if (DecodeEnvelope(body, env) && env.Tag)
      peer.SendBody(EncodeEnvelope(env.Tag, trade_code::kOk, std::string(env.Payload) + " back"));
  };
  TIPClientTrading client;
  client.Compress = true;
  client.TimeOut = 3000;
  client.RemoteHost = c.host;
  client.RemotePort = peer.Port();
  client.Firewall = {c.type, "127.0.0.1", c.proxy->Port(), c.user, c.password};
  client.SetConnected(true);
  // A refused case must fail at connect time. The peer must also never have seen a connection,
  // which shows the proxy turned the client away before reaching the target.
  ASSERT_EQ(client.Connected(), c.works);
  if (!c.works) {
    EXPECT_EQ(peer.Connections(), 0);
    return;
  }
  int16_t code = 0;
  std::string_view reply;
  ASSERT_TRUE(client.SendData(trade_code::kLogin, std::string(3000, 'p'), code, reply));
  EXPECT_EQ(code, trade_code::kOk);
  EXPECT_EQ(reply, std::string(3000, 'p') + " back");

  std::string pushed;
  client.OnRecvCommand = [&](TIPClientTrading*, uint16_t, std::string_view data) {
    pushed.assign(data);
  };
  // Tag 0 marks a message the client did not ask for; it has to arrive through OnRecvCommand.
  peer.SendBody(EncodeEnvelope(0, trade_code::kBillsUpdate, "push"));
  ASSERT_TRUE(WaitUntil([&] { return !pushed.empty(); }));
  EXPECT_EQ(pushed, "push");
}

}  // namespace

TEST(Proxy, Socks4AndSocks5ThroughDante) {
  TLogCapture log;
  TempDir dir;
  TProxy open, guarded;
  StartDante(open, dir, "dante-open", false);
  StartDante(guarded, dir, "dante-guarded", true);
  // The last two cases expect refusal. One uses a wrong password. The other uses SOCKS4, whose
  // request carries only a user id and so cannot satisfy a proxy that requires a password.
  const TCase cases[] = {
      {"SOCKS4 with a user id", fwSocks4, &open, "127.0.0.1", kUser, "", true},
      {"SOCKS4 to a host name", fwSocks4, &open, "localhost", "", "", true},
      {"SOCKS5 without user", fwSocks5, &open, "127.0.0.1", "", "", true},
      {"SOCKS5 with user and password", fwSocks5, &guarded, "127.0.0.1", kUser, kPassword, true},
      {"SOCKS5 with a wrong password", fwSocks5, &guarded, "127.0.0.1", kUser, "wrong", false},
      {"SOCKS4 where a password is required", fwSocks4, &guarded, "127.0.0.1", kUser, "", false},
  };
  // Each case runs in its own CheckThrough call, so a failed ASSERT ends only that case and the
  // loop moves on to the next.
  for (const auto& c : cases) CheckThrough(c);
}

TEST(Proxy, HttpConnectThroughTinyproxy) {
  TLogCapture log;
  TempDir dir;
  TProxy open, guarded;
  StartTinyproxy(open, dir, "tiny-open", false);
  StartTinyproxy(guarded, dir, "tiny-guarded", true);
  // The guarded tinyproxy accepts kUser with kPassword and must refuse the wrong password.
  const TCase cases[] = {
      {"HTTP tunnel", fwHttp, &open, "127.0.0.1", "", "", true},
      {"HTTP tunnel with Basic user and password", fwHttp, &guarded, "127.0.0.1", kUser, kPassword,
       true},
      {"HTTP tunnel with a wrong password", fwHttp, &guarded, "127.0.0.1", kUser, "wrong", false},
  };
  for (const auto& c : cases) CheckThrough(c);
}
