#include "peers/q5pubfunc/q5pubfunc.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "peers/tuxedo/wtuxws32.h"
#include "platform/rtl/Gbk.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Windows.h"

namespace {

constexpr double kTolerance = 1e-8;

struct TBufferDeleter {
  void operator()(char* buffer) const { tpfree(buffer); }
};
using TBuffer = std::unique_ptr<char, TBufferDeleter>;

std::string FailureText(const char* service, int err) {
  return std::string("tpcall(") + service + ") 失败, 错误号:" + IntToStr(err) + " " + tpstrerror(err);
}

// A caller that has not started a session of its own gets one for its
// thread, so that the host's services are reachable from any thread.
int EnsureSession() {
  TPCONTEXT_T context = TPNULLCONTEXT;
  if (tpgetctxt(&context, 0) == 0 && context != TPNULLCONTEXT) return 0;
  TBuffer request(tpalloc("TPINIT", nullptr, sizeof(TPINIT)));
  if (!request) return -1;
  auto* init = reinterpret_cast<TPINIT*>(request.get());
  std::strncpy(init->usrname, "q5pubfunc", sizeof init->usrname - 1);
  std::string password = GetEnvironmentVariable("TUXEDO_PASS");
  std::strncpy(init->passwd, password.c_str(), sizeof init->passwd - 1);
  init->flags = TPMULTICONTEXTS;
  int result = tpinit(init);
  std::memset(init->passwd, 0, sizeof init->passwd);
  return result;
}

int CallService(const char* service, const char* input, std::string* output, long flags) {
  if (!output) return -1;
  if (!service) service = "";
  if (!input) input = "";
  if (EnsureSession() != 0) {
    *output = FailureText(service, gettperrno());
    return -1;
  }
  TBuffer in(tpalloc("STRING", nullptr, static_cast<long>(std::strlen(input)) + 1));
  if (!in) {
    *output = FailureText(service, gettperrno());
    return -1;
  }
  std::strcpy(in.get(), input);
  char* reply = tpalloc("STRING", nullptr, 1024);
  long replyLength = 0;
  int result = tpcall(service, in.get(), 0, &reply, &replyLength, flags);
  TBuffer out(reply);
  int err = gettperrno();
  if (result == 0 || err == TPESVCFAIL) {
    *output = out ? std::string(out.get()) : std::string();
  } else {
    *output = FailureText(service, err);
  }
  return result == 0 ? 0 : -1;
}

}  // namespace

extern "C" {

int _CallServiceE(const char* service, const char* input, std::string* output) {
  return CallService(service, input, output, 0);
}

int _CallService2C(const char* service, const char* input, std::string* output, uint8_t flags) {
  return CallService(service, input, output, flags);
}

bool _FEqual(double a, double b) { return std::fabs(a - b) < kTolerance; }
bool _FMoreThan(double a, double b) { return a - b >= kTolerance; }
bool _FLessEqual(double a, double b) { return !_FMoreThan(a, b); }
bool _FMoreEqual(double a, double b) { return !_FMoreThan(b, a); }

void _kxGetCol(const char* text, int index, const char* separator, std::string* part) {
  if (!part) return;
  part->clear();
  std::string s = text ? text : "";
  std::string sep = separator ? separator : "";
  if (index < 0) return;
  if (sep.empty()) {
    if (index == 0) *part = s;
    return;
  }
  int current = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, sep.size(), sep) == 0) {
      if (current == index) {
        *part = s.substr(start, i - start);
        return;
      }
      ++current;
      i += sep.size();
      start = i;
    } else {
      i = NextCharIndex(s, i);
    }
  }
  if (current == index) *part = s.substr(start);
}

void _AppMsgWarn(const char* text) { MessageBox(nullptr, text ? text : "", "警告", MB_OK | MB_ICONWARNING); }
void _AppMsgBox(const char* text) { MessageBox(nullptr, text ? text : "", "提示", MB_OK | MB_ICONINFORMATION); }

}  // extern "C"
