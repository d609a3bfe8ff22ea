/*
 * Runs the dealer as a child process for one test and talks to it through small blocking clients.
 * Start launches it with every port set to 0, then learns the chosen ports from a ready file of
 * name=value lines. Kill ends and reaps it, and Admin runs the dealer binary's admin command
 * through a shell pipe. TFrameClient carries framed bodies over one loopback TCP socket and queues
 * the decoded bodies in ready_. TTradeClient sits on top: it tags each request from nextTag_ and
 * sorts what arrives into replies_ by tag, or into the pushes_ queue when the tag is 0. Connect
 * must come before any send or receive.
 */
#include "server/DealerHarness.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Public/UHashing.h"
#include "Public/USerializer.h"
#include "model/UCustomers.h"
#include "protocol/UWireBytes.h"
#include "support/WaitUntil.h"

using namespace std::chrono;

// Kill returns at once when pid_ is not positive, so a dealer that never started, already exited
// or was killed costs nothing here.
TDealerProcess::~TDealerProcess() {
  Kill(SIGKILL);
}

bool TDealerProcess::Start(const std::vector<std::string>& extraArgs) {
  // With dataDir "d1" and workDir "/tmp/w" this gives "/tmp/w/d1.ready". The old file is removed
  // first so ports from an earlier run are never read.
  const std::string readyFile = (workDir_.empty() ? "" : workDir_ + "/") + dataDir_ + ".ready";
  ::unlink(readyFile.c_str());
  // Port 0 for every endpoint lets the dealer pick free ports. The ready file is passed as an
  // absolute path because the child may change folder before it starts. The seed is fixed at 7.
  std::vector<std::string> args = {CORVANTA_DEALER_PATH,
                                   "--data",
                                   dataDir_,
                                   "--trade-port",
                                   "0",
                                   "--tick-port",
                                   "0",
                                   "--history-port",
                                   "0",
                                   "--http-port",
                                   "0",
                                   "--ready-file",
                                   std::filesystem::absolute(readyFile).string(),
                                   "--seed",
                                   "7"};
  // Extra arguments go after the defaults.
  args.insert(args.end(), extraArgs.begin(), extraArgs.end());
  pid_ = ::fork();
  // Child side: argv points into the child's own copy of args. Output is sent to /dev/null. The
  // child exits with 126 if it can't enter workDir and with 127 if execv returns.
  if (pid_ == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    if (!workDir_.empty() && ::chdir(workDir_.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // Ready once the file names all four ports; a dealer that exits fails at once.
  bool exited = false;
  // Each round reads the file again and checks without blocking whether the child has ended, with
  // 20000 as the time-out.
  const bool ready = WaitUntil(
      [&] {
        ReadPorts(readyFile);
        int status = 0;
        // A waitpid that returns the pid has already reaped the child, so pid_ is reset below and
        // no later signal goes to that number.
        exited = ::waitpid(pid_, &status, WNOHANG) == pid_;
        // Ready means exactly four names in the port map.
        return ports_.size() == 4 || exited;
      },
      20000);
  if (exited) pid_ = -1;
  return ready && !exited;
}

// Lines without '=' are skipped, and a name given again keeps its last value. A file that doesn't
// exist yet yields nothing.
void TDealerProcess::ReadPorts(const std::string& readyFile) {
  std::ifstream in(readyFile);
  std::string line;
  while (std::getline(in, line)) {
    auto eq = line.find('=');
    if (eq != std::string::npos) ports_[line.substr(0, eq)] = std::stoi(line.substr(eq + 1));
  }
}

// Blocks in waitpid until the child has ended. The ports are cleared, so Port then throws
// std::out_of_range from map::at.
void TDealerProcess::Kill(int signal) {
  if (pid_ <= 0) return;
  ::kill(pid_, signal);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  ports_.clear();
}

void TDealerProcess::Signal(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
}

std::string TDealerProcess::Admin(const std::vector<std::string>& args, int* rc) {
  // For args {"pause-prices"} this builds "<dealer> --data 'DIR' admin 'pause-prices'", with "cd
  // 'WORK' && " in front when a work folder is set.
  std::string command = (workDir_.empty() ? "" : "cd '" + workDir_ + "' && ") +
                        CORVANTA_DEALER_PATH + " --data '" + dataDir_ + "' admin";
  for (const std::string& a : args) command += " '" + a + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n;
  while (pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  int status = pipe ? ::pclose(pipe) : -1;
  // rc gets the exit code only for a normal exit, otherwise -1.
  if (rc) *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TFrameClient::~TFrameClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool TFrameClient::Connect(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

// send may write only part of the data, so this loops until all of it has gone. MSG_NOSIGNAL turns
// a closed peer into a failed send rather than a SIGPIPE.
bool TFrameClient::SendRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool TFrameClient::SendBody(std::string_view body) {
  // Uses the same true flag that NextBody passes to DecodeFrameBody.
  return SendRaw(EncodeFrame(body, true));
}

// Bodies already queued are returned first. Otherwise the socket is polled with the time still
// left and read up to 64 KiB at a time. One read can give the splitter zero or several frames, and
// frames that fail to decode are dropped. After the peer closes, queued bodies are still handed
// out one per call.
bool TFrameClient::NextBody(std::string& body, milliseconds timeout) {
  auto until = steady_clock::now() + timeout;
  while (ready_.empty() && !closed_) {
    auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // A poll time-out or error returns false without marking the connection closed.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[65536];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n <= 0) {
      closed_ = true;
      break;
    }
    splitter_.Feed(std::string_view(buffer, static_cast<size_t>(n)), [&](std::string_view frame) {
      std::string decoded, error;
      if (DecodeFrameBody(frame, true, decoded, error)) ready_.push_back(decoded);
    });
  }
  if (ready_.empty()) return false;
  body = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

// Reads and throws away bodies in 100 ms steps. With a time-out of 0 the loop never runs, so the
// result is just the current closed_ flag.
bool TFrameClient::WaitClosed(milliseconds timeout) {
  std::string body;
  auto until = steady_clock::now() + timeout;
  while (steady_clock::now() < until) {
    if (closed_ && ready_.empty()) return true;
    if (!NextBody(body, milliseconds(100)) && closed_) return true;
  }
  return closed_;
}

// Returns false only when no body came. An envelope that fails to decode still counts as received
// and is dropped. A later reply with the same tag replaces the earlier one.
bool TTradeClient::Receive(milliseconds timeout) {
  std::string body;
  if (!client_.NextBody(body, timeout)) return false;
  TEnvelope e;
  if (!DecodeEnvelope(body, e)) return true;
  TMessage m{e.Tag, e.Code, std::string(e.Payload)};
  if (m.Tag != 0)
    replies_[m.Tag] = std::move(m);
  else
    pushes_.push_back(std::move(m));
  return true;
}

bool TTradeClient::Request(uint16_t code, std::string_view payload, TMessage& reply) {
  // Tags start at 1, which keeps them apart from the 0 that marks pushes.
  uint32_t tag = nextTag_++;
  if (!client_.SendBody(EncodeEnvelope(tag, code, payload))) return false;
  auto until = steady_clock::now() + seconds(10);
  while (steady_clock::now() < until) {
    auto it = replies_.find(tag);
    if (it != replies_.end()) {
      reply = std::move(it->second);
      replies_.erase(it);
      return true;
    }
    // Gives up early when nothing arrived and the connection is already known to be closed.
    if (!Receive(milliseconds(200)) && client_.WaitClosed(milliseconds(0))) return false;
  }
  return false;
}

bool TTradeClient::Post(uint16_t code, std::string_view payload) {
  // Tag 0, so no reply is awaited or matched.
  return client_.SendBody(EncodeEnvelope(0, code, payload));
}

bool TTradeClient::WaitPush(uint16_t code, TMessage& push, milliseconds timeout) {
  auto until = steady_clock::now() + timeout;
  for (;;) {
    // Pushes already queued are checked before reading more. A Receive may queue replies or pushes
    // of other codes, and those stay for later calls.
    for (auto it = pushes_.begin(); it != pushes_.end(); ++it)
      if (it->Code == code) {
        push = std::move(*it);
        pushes_.erase(it);
        return true;
      }
    auto left = duration_cast<milliseconds>(until - steady_clock::now());
    // The time left is worked out again each round, so the whole wait never goes past the
    // time-out.
    if (left.count() <= 0 || !Receive(left)) return false;
  }
}

uint16_t TTradeClient::Login(const std::string& custId, const std::string& password, int itype,
                             int32_t* resultCode) {
  // Sends the customer record with the hashed password, serialised. Returns 0 when the request
  // gets no reply.
  TCustomerItem c;
  c.CustId = custId;
  c.password = HashPassword(password);
  c.itype = itype;
  TMemoryStream stream;
  c.WriteObjectToStream(stream);
  TMessage reply;
  if (!Request(trade_code::kLogin, stream.View(), reply)) return 0;
  if (resultCode) *resultCode = ResultCodeOf(reply);
  return reply.Code;
}

// Reads the payload's first four bytes as an int32. A payload shorter than that gives 0.
int32_t ResultCodeOf(const TMessage& reply) {
  return reply.Payload.size() >= 4 ? wire::Get<int32_t>(wire::Bytes(reply.Payload)) : 0;
}
