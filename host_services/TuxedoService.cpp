#include "host_services/TuxedoService.h"

#include "host_services/Tuxedo.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr int kConnectTries = 5;

}  // namespace

TTuxedoService::TTuxedoService(TComponent* AOwner) : TComponent(AOwner) {}

void TTuxedoService::Connect() {
  // A fresh session every time: a domain restarted since the last cycle
  // costs no failed quote call.
  std::string errorText;
  if (TuxedoInit(kConnectTries, errorText) != 0) throw Exception(errorText);
  if (auto tpgetctxt = TuxedoEntryPoints().tpgetctxt) tpgetctxt(&FContext, 0);
  FConnected = true;
}

int TTuxedoService::CallService(const std::string& ServiceName, const std::string& Input,
                                std::string& Output, BYTE Flags) {
  return CallService2C(ServiceName, Input, Output, Flags);
}
