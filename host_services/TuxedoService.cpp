#include "host_services/TuxedoService.h"

#include "host_services/Tuxedo.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr int kConnectTries = 5;

// The calling thread's context, 0 when it has none or it cannot be asked.
int32_t CurrentContext() {
  auto tpgetctxt = TuxedoEntryPoints().tpgetctxt;
  int32_t context = 0;
  if (!tpgetctxt || tpgetctxt(&context, 0) != 0) return 0;
  return context;
}

}  // namespace

TTuxedoService::TTuxedoService(TComponent* AOwner) : TComponent(AOwner) {}

void TTuxedoService::Connect() {
  // Every cycle creates and connects a service object; a session per cycle
  // would cost the domain a login each time, so a live one is kept.
  int32_t context = CurrentContext();
  if (context == 0) {
    std::string errorText;
    if (TuxedoInit(kConnectTries, errorText) != 0) throw Exception(errorText);
    context = CurrentContext();
  }
  FContext = context;
  FConnected = true;
}

int TTuxedoService::CallService(const std::string& ServiceName, const std::string& Input,
                                std::string& Output, BYTE Flags) {
  const int result = CallService2C(ServiceName, Input, Output, Flags);
  if (result < 0) {
    // The session may be the cause (a restarted or unreachable server).
    if (auto tpterm = TuxedoEntryPoints().tpterm) tpterm();
    FConnected = false;
    FContext = 0;
  }
  return result;
}
