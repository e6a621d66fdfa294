/*
 * Checks how one sampling cycle changes a security's report record, and how the records are then
 * grouped for sending and counted for the monitor. The cycle tests pass ready-made analysis
 * results to UpdateRecordForPhase, so no orders or deals are needed. A record carries its unquoted
 * seconds from one cycle to the next, so the order of cycles within a test matters. The batch and
 * count tests work on a string list that points to records held by the test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "report_task/uEntrustAnalysisInfo.h"
#include "report_task/uFrmMonitor.h"
#include "report_task/uRecordDeclare.h"
#include "report_task/uSQL.h"
#include "report_task/uTaskMain.h"
#include "report_task/uValueDefine.h"

namespace {

// Seconds that one cycle stands for; times in the record change in steps of this size.
constexpr int kInterval = 5;

// Only the spread and its rate are filled, the two figures that are weighted with the cycle's
// seconds.
TBestInfoRecord Best(double spread, double calRate) {
  TBestInfoRecord best;
  best.dBestInterval = spread;
  best.dBestIntervalCalRate = calRate;
  return best;
}

// One cycle of a security in the given phase: Met is the resting analysis,
// MetWithDeals the analysis with the recent deals added back.
void Cycle(TAddReportRecord& record, int phase, bool met, bool metWithDeals, bool exempt = false) {
  // The two results carry different spreads and rates, so the record shows which of them was used.
  TTaskMain::UpdateRecordForPhase(record, phase, exempt, kInterval, met, Best(0.03, 0.3), metWithDeals,
                                  Best(0.02, 0.2));
}

TEST(ContinuousTrading, UnquotedTimeGrowsAndGraceEndsAfterSixtySeconds) {
  TAddReportRecord record;
  Cycle(record, kPhaseContinuous, true, true);
  EXPECT_EQ(record.l_unentrust_time, 0);
  // This is the quoted time of the cycle alone, not a running sum: it is still 5 after twelve more
  // cycles below.
  EXPECT_EQ(record.l_quoted_time, kInterval);
  EXPECT_DOUBLE_EQ(record.en_time_net_price, kInterval * 0.02);
  EXPECT_DOUBLE_EQ(record.en_time_net_rate, kInterval * 0.2);

  // Resting orders miss, the deals of the last seconds would qualify.
  for (int unquoted = 5; unquoted <= 60; unquoted += kInterval) {
    Cycle(record, kPhaseContinuous, false, true);
    EXPECT_EQ(record.l_unentrust_time, unquoted);
    EXPECT_EQ(record.l_quoted_time, kInterval) << unquoted;
    EXPECT_DOUBLE_EQ(record.en_time_net_price, kInterval * 0.03);  // the with-deals spread
    EXPECT_DOUBLE_EQ(record.en_time_net_rate, kInterval * 0.3);
    EXPECT_EQ(record.l_zared_time, kInterval);
  }
  // The thirteenth miss brings 65 seconds, past the limit of 60, so the deals no longer help. The
  // zared time is still counted.
  Cycle(record, kPhaseContinuous, false, true);
  EXPECT_EQ(record.l_unentrust_time, 65);
  EXPECT_EQ(record.l_quoted_time, 0);
  EXPECT_DOUBLE_EQ(record.en_time_net_price, 0);
  EXPECT_EQ(record.l_zared_time, kInterval);

  // A single cycle with qualifying resting orders sets the unquoted time back to 0.
  Cycle(record, kPhaseContinuous, true, true);
  EXPECT_EQ(record.l_unentrust_time, 0);
}

// The cycle's second is added before the comparison with 60: 59 + 1 = 60 still counts, 60 + 1 = 61
// does not. Steps of 5 seconds would never reach 61, hence the interval of 1.
TEST(ContinuousTrading, GraceHoldsThroughSixtyUnquotedSecondsAtOneSecondInterval) {
  const struct {
    int before;    // unquoted seconds before the cycle
    int unquoted;  // after it
    int quoted;    // the cycle's quoted seconds: the grace of the deals
  } rows[] = {
      {59, 60, 1},
      {60, 61, 0},
  };
  for (const auto& row : rows) {
    TAddReportRecord record;
    record.l_unentrust_time = row.before;
    TTaskMain::UpdateRecordForPhase(record, kPhaseContinuous, false, 1, false, Best(0.03, 0.3), true,
                                    Best(0.02, 0.2));
    EXPECT_EQ(record.l_unentrust_time, row.unquoted) << row.before;
    EXPECT_EQ(record.l_quoted_time, row.quoted) << row.before;
  }
}

TEST(ContinuousTrading, MissWithoutQualifyingDealsCountsNothing) {
  TAddReportRecord record;
  Cycle(record, kPhaseContinuous, false, false);
  EXPECT_EQ(record.l_unentrust_time, kInterval);
  EXPECT_EQ(record.l_quoted_time, 0);
  EXPECT_DOUBLE_EQ(record.en_time_net_rate, 0);
  EXPECT_EQ(record.l_exempt_time, 0);
}

// Both analyses miss, yet the security counts as quoting. Exempt and zared time grow only in
// continuous trading; an auction sets its own flag instead.
TEST(ExemptSecurities, CountAsQuotingInEveryPhase) {
  const struct {
    int phase;
    int exempt_time;
    int zared_time;
    int open_flag;
    int close_flag;
  } cases[] = {
      {kPhaseContinuous, kInterval, kInterval, 0, 0},
      {kPhaseOpenAuction, 0, 0, 1, 0},
      {kPhaseCloseAuction, 0, 0, 0, 1},
  };
  for (const auto& c : cases) {
    TAddReportRecord record;
    // Starting values other than 0 show that the cycle clears these times and does not just leave
    // them alone.
    record.l_unentrust_time = 15;
    record.l_quoted_time = 5;
    record.c_quote_now = "0";
    Cycle(record, c.phase, false, false, true);
    EXPECT_EQ(record.c_quote_now, "1") << c.phase;
    EXPECT_EQ(record.l_unentrust_time, 0) << c.phase;
    EXPECT_EQ(record.l_quoted_time, 0) << c.phase;
    EXPECT_EQ(record.l_exempt_time, c.exempt_time) << c.phase;
    EXPECT_EQ(record.l_zared_time, c.zared_time) << c.phase;
    EXPECT_EQ(record.c_open_quoted_flag, c.open_flag) << c.phase;
    EXPECT_EQ(record.c_close_quoted_flag, c.close_flag) << c.phase;
  }
}

TEST(CallAuctions, LastSampledCycleDecidesTheFlag) {
  TAddReportRecord record;
  Cycle(record, kPhaseOpenAuction, true, true);
  EXPECT_EQ(record.c_open_quoted_flag, 1);
  // In an auction the recent deals give no grace: the resting orders alone decide, and a miss
  // takes back a flag set earlier.
  Cycle(record, kPhaseOpenAuction, false, true);
  EXPECT_EQ(record.c_open_quoted_flag, 0);
  EXPECT_EQ(record.l_unentrust_time, kInterval);
  EXPECT_EQ(record.l_quoted_time, 0);

  Cycle(record, kPhaseCloseAuction, true, true);
  EXPECT_EQ(record.c_close_quoted_flag, 1);
  EXPECT_EQ(record.l_unentrust_time, 0);
  Cycle(record, kPhaseCloseAuction, false, false);
  EXPECT_EQ(record.c_close_quoted_flag, 0);
  EXPECT_EQ(record.c_open_quoted_flag, 0);
}

// The second cycle would set the unquoted time to 0 in continuous trading; outside the phases it
// leaves the 5 seconds untouched.
TEST(NoPhase, RecordKeepsItsLastValues) {
  TAddReportRecord record;
  Cycle(record, kPhaseContinuous, false, false);
  Cycle(record, kPhaseNone, true, true);
  EXPECT_EQ(record.l_unentrust_time, kInterval);
  EXPECT_EQ(record.l_zared_time, kInterval);
}

// A list of n records owned by the test.
struct TRecordList {
  explicit TRecordList(int n) {
    for (int i = 0; i < n; ++i) {
      // The list keeps plain pointers. Each record is allocated on its own, so its address stays
      // valid while the vector grows.
      Records.push_back(std::make_unique<TAddReportRecord>());
      Records.back()->vc_inter_code = "S" + IntToStr(i);
      List.AddObject(Records.back()->vc_inter_code, Records.back().get());
    }
  }
  std::vector<std::unique_ptr<TAddReportRecord>> Records;
  TStringList List;
};

// An empty list gives no batch at all, and 120 records give 50, 50 and 20.
TEST(ReportBatches, FiftyRecordsToABatchInListOrder) {
  const struct {
    int records;
    std::vector<int> counts;
  } cases[] = {{0, {}}, {1, {1}}, {49, {49}}, {50, {50}}, {51, {50, 1}}, {120, {50, 50, 20}}};
  for (const auto& c : cases) {
    TRecordList records(c.records);
    const std::vector<TReportBatch> batches = TTaskMain::BuildReportBatches(records.List);
    ASSERT_EQ(batches.size(), c.counts.size()) << c.records;
    // Index in the list of the current batch's first record; it moves on by the size of each
    // batch.
    int first = 0;
    for (size_t b = 0; b < batches.size(); ++b) {
      EXPECT_EQ(batches[b].Count, c.counts[b]);
      std::string expected;
      // Every record ends with ";", the last one too. The codes S0, S1 and so on differ, so a
      // wrong order shows in the text.
      for (int i = first; i < first + c.counts[b]; ++i) expected += FormatReportRecord(*records.Records[i]) + ";";
      EXPECT_EQ(batches[b].Text, expected);
      first += c.counts[b];
    }
  }
}

TEST(MonitorCounts, IneffectiveStoppedAndEffective) {
  TRecordList records(4);
  records.Records[0]->l_unentrust_time = 15;  // ineffective whatever its quoted time
  records.Records[0]->l_quoted_time = 5;
  records.Records[1]->l_unentrust_time = 0;   // both 0: stopped
  records.Records[2]->l_quoted_time = 5;      // effective
  records.Records[3]->l_quoted_time = 5;
  // The counts are total, ineffective, stopped and effective. The extra parentheses keep the
  // commas in the braces from splitting the macro's arguments.
  EXPECT_EQ(CountReports(records.List), (TMonitorCounts{4, 1, 1, 2}));
  EXPECT_EQ(CountReports(TRecordList(0).List), (TMonitorCounts{}));
}

}  // namespace
