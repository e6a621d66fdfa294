// The Tuxedo domain server: listens on 127.0.0.1 only and offers the host's
// services to workstation clients ("HQTRAN_BATCH" batch quotes and
// "svc_Checkgm" permissions). Runs inside a test or host process, or as the
// tuxdomaind program. Every client must pass the application password at
// tpinit before it may call a service; a refused tpinit is answered, then
// the connection is closed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "peers/server/Server.h"

namespace tuxdomain {

// One security's latest quote as "HQTRAN_BATCH" answers it.
struct TQuoteRow {
  std::string vc_report_code;
  std::string c_market_no;
  std::string c_stop_flag;
  double en_uplimited_price = 0;
  double en_downlimited_price = 0;
  double en_last_price = 0;
  double en_buyprice1 = 0;
  double en_saleprice1 = 0;
};

// Reads a quote source file: one quote a line, "report code|market|stop
// flag|up limit|down limit|last|bid|offer"; blank lines and lines starting
// with "#" are skipped. Raises Exception naming the file and line of the
// first line it cannot read.
std::vector<TQuoteRow> ReadQuoteFile(const std::string& path);

// A value of a quote source as an error message shows it: whole when short,
// else its first bytes and its length, so a huge bad cell makes no huge text.
std::string ValueExcerpt(const std::string& value);

class TDomainServer {
 public:
  // appPassword: what clients must give as passwd at tpinit; while it is
  // empty every login is refused. limits: of the connections (a login
  // frame is far below the default's login frame limit).
  explicit TDomainServer(std::string appPassword, const kxserver::TLimits& limits = {});
  ~TDomainServer();  // stops the server
  TDomainServer(const TDomainServer&) = delete;
  TDomainServer& operator=(const TDomainServer&) = delete;

  // Binds 127.0.0.1:port (0 picks a free port) and starts serving on a
  // thread of its own (kxserver::TServer). Returns the bound port. Raises
  // Exception when the port cannot be bound or the server already runs.
  uint16_t Start(uint16_t port = 0);
  // Closes the listener and every client connection, and joins the thread.
  void Stop();
  bool Running() const;
  uint16_t Port() const;
  // The value a client's WSNADDR must hold: "//127.0.0.1:<port>".
  std::string Address() const;

  // The quote source of "HQTRAN_BATCH": replaces every row (keyed by report
  // code and market). Requests for unknown securities get no row.
  void SetQuotes(std::vector<TQuoteRow> rows);
  // Adds or replaces one security's quote.
  void SetQuote(const TQuoteRow& row);
  // The IsAllow item of "svc_Checkgm" ("0" until set).
  void SetIsAllow(const std::string& value);
  void SetAppPassword(const std::string& password);

  // Counters for tests and the demo: sessions accepted and logins refused
  // by tpinit, service calls answered, requests refused as unreadable.
  int SessionCount() const;
  int RefusedCount() const;
  int CallCount() const;
  int MalformedCount() const;
  // User and client name of the last accepted login, as tpinit gave them.
  std::pair<std::string, std::string> LastLogin() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
};

}  // namespace tuxdomain
