/*
 * Serves the dealer's web pages from cpp-httplib on a background thread. A subclassed server reads
 * and measures each request head itself, then replays those bytes to the library through a stream
 * over the raw socket, one request per connection. The feed routes build RSS from a quote snapshot
 * copied under quotesMutex_, while registration and transfer callbacks run on the main thread
 * through OnMain, which waits up to five seconds. Start returns only after binding and seeing the
 * library's listen loop begin; Stop stops and joins that thread.
 */
#include "server/UHttpSite.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <future>
#include <thread>

#include "Public/UDateTime.h"
#include "Public/UNumbers.h"
#include "Public/UStrings.h"
#include "server/USimProducts.h"

namespace {
const char* const kMonths[] = {"January",   "February", "March",    "April",
                               "May",       "June",     "July",     "August",
                               "September", "October",  "November", "December"};

// The title is escaped here; body goes in as given, so callers escape any values in it.
std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + EscapeMarkup(title) +
         "</title><style>body{font-family:sans-serif;margin:2em}label{display:block;margin:.4em 0}"
         "input{width:18em}</style></head><body><h2>" +
         EscapeMarkup(title) + "</h2>" + body + "</body></html>";
}

// Only the prefilled value is escaped; label and name are inserted as given.
std::string Field(const char* label, const char* name, int maxLength,
                  const std::string& value = {}) {
  return std::string("<label>") + label + " <input name=\"" + name + "\" maxlength=\"" +
         std::to_string(maxLength) + "\" value=\"" + EscapeMarkup(value) + "\"></label>";
}
}  // namespace

namespace {
// The most a request's line and headers may take, and the most header lines;
// a request over either is answered 431 before the library reads it.
constexpr size_t kMaxHeadBytes = 16 * 1024;
constexpr int kMaxHeaderLines = 100;
constexpr int kReadTimeoutMs = 10000;

// A connection whose first bytes were already read: they are served first.
class TReplayStream : public httplib::Stream {
 public:
  // The stream does not own the socket; closing it stays with process_and_close_socket.
  TReplayStream(int socket, std::string head) : socket_(socket), head_(std::move(head)) {}
  // Readable at once while buffered bytes remain, otherwise only if the socket becomes ready
  // within kReadTimeoutMs.
  bool is_readable() const override { return offset_ < head_.size() || Wait(POLLIN); }
  bool is_writable() const override { return Wait(POLLOUT); }
  ssize_t read(char* ptr, size_t size) override {
    if (offset_ < head_.size()) {
      const size_t n = std::min(size, head_.size() - offset_);
      std::memcpy(ptr, head_.data() + offset_, n);
      offset_ += n;
      return static_cast<ssize_t>(n);
    }
    // A hangup counts as ready, so recv then returns 0 and the library sees the end; a timeout
    // returns -1.
    return Wait(POLLIN) ? ::recv(socket_, ptr, size, 0) : -1;
  }
  ssize_t write(const char* ptr, size_t size) override {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
    return Wait(POLLOUT) ? ::send(socket_, ptr, size, MSG_NOSIGNAL) : -1;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    Address(::getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    Address(::getsockname, ip, port);
  }
  socket_t socket() const override { return socket_; }

 private:
  bool Wait(short events) const {
    pollfd p{socket_, events, 0};
    return ::poll(&p, 1, kReadTimeoutMs) > 0 && (p.revents & (events | POLLHUP)) != 0;
  }
  // Gives the text address and port of the peer or local side; on failure, or for a family other
  // than IPv4 and IPv6, ip is empty and port is 0.
  void Address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    ip.clear();
    port = 0;
    if (get(socket_, reinterpret_cast<sockaddr*>(&a), &length) != 0) return;
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET) {
      const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
      ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
      port = ntohs(v4.sin_port);
    } else if (a.ss_family == AF_INET6) {
      const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
      ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
      port = ntohs(v6.sin6_port);
    }
    ip = text;
  }

  int socket_;
  std::string head_;
  size_t offset_ = 0;
};
}  // namespace

// The library reads every header a client sends before any handler runs, so
// the head of each request is read and measured here first. One request per
// connection.
class THttpSite::TGatedServer : public httplib::Server {
 private:
  // A head over the limits gets 431 and no parsing; a client that leaves or stalls past the
  // timeout is closed with no answer. Only a whole head is replayed to process_request, and its
  // result is returned.
  bool process_and_close_socket(socket_t socket) override {
    std::string head;
    const THead read = ReadHead(socket, head);
    if (read == THead::TooLarge) {
      static const char kTooLarge[] =
          "HTTP/1.1 431 Request Header Fields Too Large\r\nConnection: close\r\n"
          "Content-Length: 0\r\n\r\n";
      ::send(socket, kTooLarge, sizeof kTooLarge - 1, MSG_NOSIGNAL);
    }
    bool served = false;
    if (read == THead::Whole) {
      TReplayStream stream(socket, std::move(head));
      bool closed = false;
      served = process_request(stream, true, closed, [](httplib::Request&) {});
    }
    ::shutdown(socket, SHUT_RDWR);
    ::close(socket);
    return served;
  }

  enum class THead { Whole, TooLarge, Gone };
  // Reads up to the blank line after the headers (and whatever came with it).
  static THead ReadHead(int socket, std::string& head) {
    char buffer[4096];
    for (;;) {
      const size_t end = head.find("\r\n\r\n");
      // Only the head is measured; bytes after the blank line belong to the body and stay in head
      // to be replayed.
      const size_t measured = end == std::string::npos ? head.size() : end;
      const auto lines =
          std::count(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(measured), '\n');
      // Limits are checked before completeness, so an oversized head is refused even when it
      // arrived whole in one read.
      if (measured > kMaxHeadBytes || lines > kMaxHeaderLines) return THead::TooLarge;
      if (end != std::string::npos) return THead::Whole;
      pollfd p{socket, POLLIN, 0};
      // No data within kReadTimeoutMs, a closed connection or a read error ends the attempt.
      if (::poll(&p, 1, kReadTimeoutMs) <= 0) return THead::Gone;
      const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
      if (n <= 0) return THead::Gone;
      head.append(buffer, static_cast<size_t>(n));
    }
  }
};

std::string FeedDate(double dateTime) {
  TDateTimeParts p = DecodeDateTime(dateTime);
  char text[64];
  std::snprintf(text, sizeof text, "%s %d, %d %02d:%02d:%02d", kMonths[(p.Month - 1) % 12], p.Day,
                p.Year, p.Hour, p.Minute, p.Second);
  return text;
}

std::string EscapeMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // Replaces the five markup-special characters with entities, so the result fits both element
  // text and quoted attribute values.
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

THttpSite::THttpSite() : server_(std::make_unique<TGatedServer>()) {}

THttpSite::~THttpSite() {
  // Stopping here keeps the server thread from outliving the object it uses.
  Stop();
}

void THttpSite::SetQuotes(const std::vector<TTickRecord>& quotes) {
  std::lock_guard lock(quotesMutex_);
  // The whole list is replaced under the lock; Feed copies it under the same lock.
  quotes_ = quotes;
}

bool THttpSite::OnMain(const std::function<void()>& fn) {
  if (!PostToMain) return false;
  // The promise is shared with the job, so a job that runs after the wait gave up can still set
  // it.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> finished = done->get_future();
  PostToMain([fn, done] {
    fn();
    done->set_value();
  });
  // False when no PostToMain is set or the job has not finished within five seconds; on a timeout
  // the posted job is not withdrawn.
  return finished.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
}

std::string THttpSite::Feed(bool chinese) {
  std::vector<TTickRecord> quotes;
  {
    std::lock_guard lock(quotesMutex_);
    // The copy lets the feed be built without holding the lock against SetQuotes.
    quotes = quotes_;
  }
  const double now = Now();
  std::string items;
  int minutesAgo = 0;
  for (const TTickRecord& q : quotes) {
    const TSimProduct* sim = FindSimProduct(q.Symbol);
    // Quotes for symbols without a simulated product, or without a bid yet, are left out.
    if (!sim || q.Bid <= 0) continue;
    // Percent move of the bid from the start price, e.g. bid 1.05 on a start of 1.00 gives +5.00%;
    // 0 when no start price is set.
    double change = sim->StartPrice > 0 ? (q.Bid / sim->StartPrice - 1) * 100 : 0;
    char move[32];
    std::snprintf(move, sizeof move, "%+.2f%%", change);
    std::string price = FormatPrice(sim->Digit, false, "", q.Bid);
    std::string high = FormatPrice(sim->Digit, false, "", q.High);
    std::string low = FormatPrice(sim->Digit, false, "", q.Low);
    std::string title, text;
    if (chinese) {
      // Only the first item's title starts with "DJ ".
      title = (minutesAgo == 0 ? "DJ " : "") + sim->Name + " 报 " + price + "，较基准 " + move;
      text = "<p>" + sim->Name + "（" + sim->Symbol + "）最新报价 " + price + "，日内最高 " +
             high + "，最低 " + low + "。</p>";
    } else {
      title = (minutesAgo == 0 ? "DJ " : "") + sim->Symbol + " trades at " + price + ", " + move +
              " on the reference";
      text =
          "<p>" + sim->Symbol + " last " + price + ", day high " + high + ", low " + low + ".</p>";
    }
    // Dates count in days, so minutes divide by 1440: the items are dated 0, 7, 14 and so on
    // minutes before now, in quote order.
    double at = now - minutesAgo / 1440.0;
    items += "<item><title>" + EscapeMarkup(title) + "</title><link>http://127.0.0.1/news/" +
             sim->Symbol + "</link><description>" + EscapeMarkup(text) +
             "</description><pubDate>" + FeedDate(at) + "</pubDate><guid isPermaLink=\"false\">" +
             sim->Symbol + "-" + std::to_string(DateTimeToUnix(at) / 60) + "</guid></item>";
    minutesAgo += 7;
  }
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>") +
         "<title>" + (chinese ? "Corvanta 市场快讯" : "Corvanta market news") +
         "</title><link>http://127.0.0.1/</link><description>" +
         (chinese ? "模拟市场行情快讯" : "News on the simulated markets") + "</description>" +
         "<language>" + (chinese ? "zh-cn" : "en") + "</language>" + items + "</channel></rss>\n";
}

void THttpSite::Routes() {
  httplib::Server& s = *server_;
  // Bodies over 64 KiB are refused by the library; reads and writes time out after ten seconds.
  s.set_payload_max_length(64 * 1024);
  s.set_read_timeout(10, 0);
  s.set_write_timeout(10, 0);
  // The patterns accept any prefix, so the feeds answer under any leading path.
  s.Get(R"(.*/CHS/news/content/xml/rss\.xml)",
        [this](const httplib::Request&, httplib::Response& r) {
          r.set_content(Feed(true), "application/rss+xml; charset=utf-8");
        });
  s.Get(R"(.*/EN/news/content/xml/rss\.xml)",
        [this](const httplib::Request&, httplib::Response& r) {
          r.set_content(Feed(false), "application/rss+xml; charset=utf-8");
        });

  s.Get(R"(.*SendData\.asp)", [](const httplib::Request& q, httplib::Response& r) {
    std::string custId = q.get_param_value("CustId");
    std::string body = "<form method=\"post\">" + Field("账户：", "CustId", 19, custId) +
                       "<label>类型： <select name=\"Kind\"><option value=\"DP\">入金</option>"
                       "<option value=\"WH\">出金</option></select></label>" +
                       Field("金额（美元）：", "Amount", 12) +
                       "<button type=\"submit\">提交</button></form>";
    r.set_content(Page("资金管理", body), "text/html; charset=utf-8");
  });
  s.Post(R"(.*SendData\.asp)", [this](const httplib::Request& q, httplib::Response& r) {
    std::string custId = Trim(q.get_param_value("CustId"));
    // Any Kind other than WH is taken as DP.
    std::string kind = q.get_param_value("Kind") == "WH" ? "WH" : "DP";
    double amount = 0;
    std::string error;
    // The negated comparison also rejects NaN; amounts must lie above 0 and at most 1e9.
    if (!TryStrToFloat(Trim(q.get_param_value("Amount")), amount) || !(amount > 0) || amount > 1e9)
      error = "金额无效";
    else if (!RequestTransfer || !OnMain([&] { error = RequestTransfer(custId, kind, amount); }))
      error = "服务暂不可用";
    // Any error text, from validation or from the callback, answers 400.
    r.status = error.empty() ? 200 : 400;
    r.set_content(Page("资金管理", error.empty() ? "<p>申请已受理，将尽快处理。</p>"
                                                 : "<p>" + EscapeMarkup(error) + "</p>"),
                  "text/html; charset=utf-8");
  });

  s.Get(R"(/register|/Register\.asp)", [](const httplib::Request&, httplib::Response& r) {
    std::string body =
        "<p>请填写下列所有字段以开设账户</p><form method=\"post\">" + Field("名称:", "Name", 15) +
        Field("身份证号:", "IdCard", 18) + Field("地区:", "Area", 20) + Field("电话:", "Tel", 20) +
        Field("手机：", "Mobile", 20) + Field("E-mail:", "Email", 30) +
        Field("地址:", "Address", 100) + "<button type=\"submit\">提交</button></form>";
    r.set_content(Page("注册模拟帐号", body), "text/html; charset=utf-8");
  });
  s.Post(R"(/register|/Register\.asp)", [this](const httplib::Request& q, httplib::Response& r) {
    THttpRegistration reg{q.get_param_value("Name"),   q.get_param_value("IdCard"),
                          q.get_param_value("Area"),   q.get_param_value("Tel"),
                          q.get_param_value("Mobile"), q.get_param_value("Email"),
                          q.get_param_value("Address")};
    // Stays -1 when no Register callback is set or the main thread did not answer in time; the
    // code is shown on the failure page.
    int err = -1;
    std::string custId;
    if (Register) OnMain([&] { err = Register(reg, custId); });
    if (err == 0) {
      // The page shows the new account number both as login name and as password.
      r.set_content(
          Page("注册模拟帐号", "<p>注册账户成功, 登录名: <b id=\"CustId\">" + EscapeMarkup(custId) +
                                   "</b>  密码: <b>" + EscapeMarkup(custId) + "</b></p>"),
          "text/html; charset=utf-8");
    } else {
      r.status = 400;
      r.set_content(
          Page("注册模拟帐号", "<p>注册账户失败,请稍后再试. (" + std::to_string(err) + ")</p>"),
          "text/html; charset=utf-8");
    }
  });
}

bool THttpSite::Start(const std::string& host, int port, std::string& error) {
  Routes();
  // Port 0 lets the library pick a free port and records it; otherwise the given port, or -1 when
  // it cannot be bound.
  port_ =
      port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  if (port_ <= 0) {
    error = "http port: cannot listen on " + host + ":" + std::to_string(port);
    return false;
  }
  // The library asks for its task queue once it runs: from then on a stop
  // is not lost, so Start returns only then.
  auto listening = std::make_shared<std::promise<void>>();
  std::future<void> ready = listening->get_future();
  // Called when listen_after_bind builds its worker pool, which shows the listen loop is under
  // way.
  server_->new_task_queue = [listening] {
    listening->set_value();
    return new httplib::ThreadPool(CPPHTTPLIB_THREAD_POOL_COUNT);
  };
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // On a timeout the thread is left running and is joined by Stop.
  if (ready.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    error = "http port: the server did not start";
    return false;
  }
  return true;
}

void THttpSite::Stop() {
  if (thread_.joinable()) {
    // stop makes listen_after_bind return so the join completes; a site that never started has no
    // thread and nothing to stop.
    server_->stop();
    thread_.join();
  }
}
