// The demo's market: a dozen securities of the select tier with the market
// maker's opening orders, and a simulator that moves their quotes and deals,
// cancels and places the maker's orders in the host database as a day goes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "peers/tuxedo/TuxDomainServer.h"

class TDbSession;

// Writes the demo's market "j" (trading hours 09:15-11:30, 13:00-15:00), the
// business date, the quoting limits (spread 0.01, quantity 1000, ratios 2%
// and 3%), the sampling interval, the maker's accounts, the securities and
// the opening orders into a fresh host database.
void FillDemoDatabase(TDbSession& Session, int32_t BusinessDate, int IntervalSeconds);

class TMarketSimulator {
 public:
  // Hands one push row (topic, column names, values) to the message server.
  using TPublish = std::function<void(const std::string& Topic, const std::vector<std::string>& Columns,
                                      const std::vector<std::string>& Values)>;

  TMarketSimulator(TDbSession& Session, int32_t BusinessDate);
  // The quotes the quote service answers now.
  const std::vector<tuxdomain::TQuoteRow>& Quotes() const { return FQuotes; }
  // One step after a cycle: prices move a tick, and on its schedule the maker
  // gets a deal, cancels an order or places a new one (Now: hhmmss).
  void Step(int Now);
  // What the last step did, for the demo's output (empty when nothing).
  const std::string& LastEvent() const { return FLastEvent; }
  // Set: every change of the maker's orders is also pushed, as the trading
  // host does, so the task's book follows it between its reloads.
  TPublish Publish;

 private:
  void Deal(int32_t EntrustSerialNo, int32_t Amount, int Now);
  void Cancel(int32_t EntrustSerialNo);
  void Place(const std::string& InterCode, const std::string& Direction, double Price, int32_t Amount, int Now);
  void MovePrices();
  void ConfirmPending(int Now);

  TDbSession& FSession;
  int32_t FDate;
  int FStep = 0;
  uint32_t FSeed = 12345;
  int32_t FNextDealNo = 1;
  int32_t FNextEntrustNo = 1000;
  std::vector<tuxdomain::TQuoteRow> FQuotes;
  std::vector<int32_t> FPendingConfirms;  // placed, not yet confirmed
  std::string FLastEvent;
};
