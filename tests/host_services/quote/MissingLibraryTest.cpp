// The quote road's units when the peer libraries are missing: boxes, call
// log lines and errors instead of crashes.
#include <climits>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "host_services/Tuxedo.h"
#include "host_services/TuxedoService.h"
#include "host_services/uHostFunctions.h"
#include "host_services/uKxPack.h"
#include "platform/rtl/SysUtils.h"
#include "tests/host_services/quote/QuoteTestSupport.h"

namespace {

// Every test runs with an empty module folder.
class MissingLibrary : public ::testing::Test {
 protected:
  TScratchHost Host{"vobhost", false};
};

TEST_F(MissingLibrary, ThePacketLibraryBoxIsShownOnce) {
  TBoxRecorder recorder;
  for (int i = 0; i < 2; ++i) EXPECT_THROW(TKxPack pack(nullptr), Exception);
  ASSERT_EQ(recorder.Boxes.size(), 1u);
  EXPECT_EQ(recorder.Boxes[0].Text, "未找到kxPack.dll文件！TKxPack无法工作！");
  EXPECT_EQ(recorder.Boxes[0].Caption, "错误");
  EXPECT_EQ(recorder.Boxes[0].Flags, MB_OK | MB_ICONWARNING);
  EXPECT_FALSE(TKxPackInterface::Instance().Loaded());
}

// The module folder of the test program, where the built peers are.
std::string BuiltModules() {
  char path[PATH_MAX] = {};
  return ExtractFilePath(std::string(path, std::max<ssize_t>(0, readlink("/proc/self/exe", path, sizeof path))));
}

TEST_F(MissingLibrary, NoAddressGivesZerosAndALogLine) {
  struct Case {
    const char* stand_in;  // a built library copied in as the address library, or none
    const char* line;
  } cases[] = {
      {nullptr, "[GetComputerLocalIP] 函数调用异常：DLL [ hobrantil.dll ] 加载失败！"},
      {"libkxPack.so", "[GetComputerLocalIP] 函数调用异常：DLL [ hobrantil.dll ] 函数 [ get_ip ] 加载失败！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    if (c.stand_in) {
      std::ifstream from(BuiltModules() + c.stand_in, std::ios::binary);
      std::ofstream to(Host.Folder() + "libhobrantil.so", std::ios::binary);
      ASSERT_TRUE(from && to);
      to << from.rdbuf();
    }
    EXPECT_EQ(GetComputerLocalIP(), "0.0.0.0");
    EXPECT_EQ(CallLogLinesWith(Host.Folder(), c.line, 1), 1);
  }
}

TEST_F(MissingLibrary, TheTracingExportIsSearchedThreeTimes) {
  LoadTuxedoClient();
  for (int i = 0; i < 5; ++i) TraceServiceCall("HQTRAN_BATCH");
  EXPECT_EQ(CallLogLinesWith(Host.Folder(), "[E] 框架链路跟踪库函数加载失败, 如未配置，请忽略该提示", 3), 3);
}

TEST_F(MissingLibrary, AMissingClientStopsTheLoadOnlyOnTheMainHosts) {
  struct Case {
    const char* exe;
    bool stops;
  } cases[] = {{"dudavi.exe", true}, {"ZUVK.EXE", true}, {"JorvTrader.exe", true}, {"dudavi", true},
               {"otherhost.exe", false}, {"dudavi.bin", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exe);
    SetHostExePath(Host.Folder() + c.exe);
    try {
      LoadTuxedoClient();
      EXPECT_FALSE(c.stops);
    } catch (const Exception& e) {
      EXPECT_TRUE(c.stops);
      EXPECT_EQ(e.Message(), "找不到文件wtuxws32.dll, 请确认是否已经安装Tuxedo客户端!");
    }
    EXPECT_EQ(TuxedoEntryPoints().tpinit, nullptr);
  }
}

TEST_F(MissingLibrary, CallsThroughMissingEntryPointsRaise) {
  LoadTuxedoClient();
  std::string errorText, output;
  EXPECT_THROW(TuxedoInit(5, errorText), Exception);
  TTuxedoService service(nullptr);
  EXPECT_THROW(service.Connect(), Exception);
  EXPECT_FALSE(service.Connected());
  EXPECT_THROW(CallServiceE("svc_Checkgm", "", output), Exception);
  EXPECT_THROW(CallService2C("HQTRAN_BATCH", "", output, 0), Exception);
}

TEST_F(MissingLibrary, TheHostFunctionLibraryFailureIsKeptForEveryCall) {
  const std::string failure = "DLL [ q5pubfunc.dll ] 加载失败！";
  auto message = [](const std::function<void()>& call) {
    try {
      call();
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string("no error");
  };
  EXPECT_EQ(message([] { LoadHostFunctions(); }), failure);
  EXPECT_EQ(message([] { HostFunctions::FEqual(1, 1); }), failure);
  EXPECT_EQ(message([] { HostFunctions::AppMsgWarn("x"); }), failure);
  std::string output;
  EXPECT_EQ(message([&] { CallService2C("HQTRAN_BATCH", "", output, 0); }), failure);
}

}  // namespace
