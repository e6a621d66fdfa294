// Quote analysis of one security: the maker's resting and recently dealt
// quantities by price, and whether its two-sided quote meets the quoting rules
// (a cumulative quantity of at least the minimum on each side and a spread no
// wider than the larger of the fixed spread and best offer x phase ratio).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/vcl/Classes.h"

class TKxWriteLog;
struct TBaseInfoRecord;
struct TAddReportRecord;

// Result of one best-quote analysis.
struct TBestInfoRecord {
  int iBestBuyAmount = 0;
  int iBestSaleAmount = 0;
  double dBestBuyPrice = 0;
  double dBestSalePrice = 0;
  double dBestInterval = 0;         // sale price - buy price
  double dBestIntervalRate = 0;     // spread / sale price, 6 decimals
  double dBestIntervalCalRate = 0;  // spread / allowed spread, 6 decimals
  double dBestBuyBalance = 0;
  double dBestSaleBalance = 0;
  int iBuyMeetFlag = 0;
  int iSaleMeetFlag = 0;
};

class TEntrustAnalysisInfo : public TObject {
 public:
  TEntrustAnalysisInfo();
  ~TEntrustAnalysisInfo() override;

  void SetBaseInfo(const TBaseInfoRecord& base, int phase);

  // The quantity under the price's key grows by quantity.
  void AddBuyEntrust(int quantity, double price);
  void AddSaleEntrust(int quantity, double price);
  void AddBuyDeal(int quantity, double price);
  void AddSaleDeal(int quantity, double price);
  void ClearLists();

  const std::string& InterCode() const { return FsInterCode; }
  const std::string& ReportCode() const { return FsReportCode; }
  const std::string& MarketNo() const { return FsMarketNo; }
  // "1" when the last analysis met the rules, else "0".
  const std::string& Quote() const { return FsQuote; }
  int ZaredPhase() const { return FiZaredPhase; }
  int OpenQuotedFlag() const { return FiOpenQuotedFlag; }

  // Bound at a price limit: the last trade, or without one the market's best
  // bid (offer), stands at the up (down) limit.
  bool IsUpLimit() const;
  bool IsDownLimit() const;
  // The continuous-trading ratio in phase 3, the auction ratio otherwise.
  double GetMaxRatio() const;

  // Walks the side best price first until the cumulative quantity reaches the
  // minimum; with addReal 1 the recent deals at a level count as resting.
  // A side that never reaches it leaves all four results 0.
  void GetBestBuy(int& quantity, double& price, double& balance, int& meetFlag, int addReal);
  void GetBestSale(int& quantity, double& price, double& balance, int& meetFlag, int addReal);

  // Sorts both sides, analyses them and sets Quote(); true when the rules are
  // met. report serves only for its inter code in the log line.
  bool AnalyseBestQuote(TBestInfoRecord& best, const TAddReportRecord& report, int addReal);

  // Sort comparisons on the price before the first "=": highest buy first,
  // lowest sale first. A price that is no number raises EConvertError.
  static int CompareBuyPrice(TStringList* list, int index1, int index2);
  static int CompareSalePrice(TStringList* list, int index1, int index2);

 private:
  // The levels are the four string lists ("price=quantity"): they are what
  // is sorted, walked and logged. Each list has a numeric copy beside it, the
  // index, kept only so that an add neither searches the list nor rewrites a
  // text: adds change the quantity here and the entry's text when the list is
  // next read (WriteChanges, where a debug build asserts that the two agree);
  // sorting moves the entries, after which the index is rebuilt from the
  // texts. Levels are found by key number (see KeyOf), a slot per number.
  struct TLevel {
    int Entry = -1;  // -1: the list holds no entry of this key
    int64_t Quantity = 0;
    bool Changed = false;
  };
  struct TPriceIndex {
    std::vector<TLevel> Levels;
    bool Valid = true;
    bool Changed = false;
  };
  // The number of a price's key: equal numbers exactly for equal key texts.
  int KeyOf(double price);
  int KeyOfText(const std::string& key);
  void AddQuantity(TStringList& list, TPriceIndex& index, int quantity, double price);
  TLevel* FindPrice(const TStringList& list, TPriceIndex& index, int key);
  void WriteChanges(TStringList& list, TPriceIndex& index);
  // Every indexed level names its own entry with its key and quantity, and
  // every entry is indexed: a walk of the whole list.
  bool IndexAgrees(const TStringList& list, const TPriceIndex& index) const;
  void WriteAllChanges();
  void GetBestSide(TStringList& levels, TStringList& deals, TPriceIndex& dealIndex, bool buy, int& quantity,
                   double& price, double& balance, int& meetFlag, int addReal);
  void Log(const std::string& text);

  std::unique_ptr<TKxWriteLog> FAnalysisLog;
  TStringList FBuyList;
  TStringList FSaleList;
  TStringList FBuyDealList;
  TStringList FSaleDealList;
  double FdLastPrice = 0;
  std::string FsInterCode;
  std::string FsReportCode;
  std::string FsMarketNo;
  double FdUpLimitPrice = 0;
  double FdDownLimitPrice = 0;
  double FdBuyPrice1 = 0;
  double FdSalePrice1 = 0;
  double FdMaxSpread = 0;
  int FiMinQuantity = 0;
  double FdContinuousRatio = 0;
  double FdAuctionRatio = 0;
  std::string FsQuote;
  int FiZaredPhase = 0;
  int FiOpenQuotedFlag = 0;
  TPriceIndex FBuyIndex;
  TPriceIndex FSaleIndex;
  TPriceIndex FBuyDealIndex;
  TPriceIndex FSaleDealIndex;
  // The key numbers of the prices met (by their bits) and of the key texts;
  // FKeyTexts[n] is the text of number n.
  std::vector<std::pair<uint64_t, int>> FPriceKeys;
  std::unordered_map<std::string, int> FKeyNumbers;
  std::vector<std::string> FKeyTexts;
};
