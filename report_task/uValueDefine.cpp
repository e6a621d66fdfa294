#include "report_task/uValueDefine.h"

#include "platform/rtl/SysUtils.h"

namespace {

using TCompareFunc = bool (*)(double, double);

// The function library's comparisons, resolved once; the task cannot work
// without them, so a missing library or export is an error of its own.
struct TToleranceFunctions {
  TCompareFunc Equal;
  TCompareFunc MoreThan;
  TCompareFunc LessEqual;
  TCompareFunc MoreEqual;
};

TCompareFunc Resolve(HMODULE module, const char* name) {
  auto func = reinterpret_cast<TCompareFunc>(module ? GetProcAddress(module, name) : nullptr);
  if (!func) throw Exception(std::string("q5pubfunc.dll: ") + name + " not found");
  return func;
}

const TToleranceFunctions& Functions() {
  static const TToleranceFunctions functions = [] {
    HMODULE module = LoadLibrary("q5pubfunc.dll");
    return TToleranceFunctions{Resolve(module, "_FEqual"), Resolve(module, "_FMoreThan"),
                               Resolve(module, "_FLessEqual"), Resolve(module, "_FMoreEqual")};
  }();
  return functions;
}

}  // namespace

bool FEqual(double a, double b) { return Functions().Equal(a, b); }
bool FMoreThan(double a, double b) { return Functions().MoreThan(a, b); }
bool FLessEqual(double a, double b) { return Functions().LessEqual(a, b); }
bool FMoreEqual(double a, double b) { return Functions().MoreEqual(a, b); }

int ZaredPhaseOf(int hhmmss) {
  const double now = hhmmss;
  if (FLessEqual(now, 92000)) return kPhaseOpenAuction;
  if (FMoreEqual(now, 145700) && FLessEqual(now, 145800)) return kPhaseCloseAuction;
  if (FMoreEqual(now, 93000) && FLessEqual(now, 145700)) return kPhaseContinuous;
  return kPhaseNone;
}

bool IsWithinTradingHours(const TMarketTime& market, int hhmmss) {
  return (market.l_morning_open_time <= hhmmss && hhmmss <= market.l_morning_close_time) ||
         (market.l_afternoon_open_time <= hhmmss && hhmmss <= market.l_afternoon_close_time);
}
