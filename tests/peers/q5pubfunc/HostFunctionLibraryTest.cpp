// The host's function library: tolerant comparisons, text splitting, boxes
// and service calls on the calling thread's session.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "peers/q5pubfunc/q5pubfunc.h"
#include "peers/tuxedo/TuxDomainServer.h"
#include "peers/tuxedo/wtuxws32.h"
#include "platform/win/Windows.h"

namespace {

TEST(HostFunctions, ComparisonsAreExactForWholeNumbersAndTolerantForReals) {
  struct Case {
    double a, b;
    bool equal, more;
  } cases[] = {
      {92000, 92000, true, false},   {92001, 92000, false, true},  {145700, 145800, false, false},
      {0.1 + 0.2, 0.3, true, false}, {10.01, 10.0, false, true},   {10.0, 10.000001, false, false},
      {-5, -5, true, false},         {0, -1e-12, true, false},     {1e9 + 1, 1e9, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " vs " + std::to_string(c.b));
    EXPECT_EQ(_FEqual(c.a, c.b), c.equal);
    EXPECT_EQ(_FMoreThan(c.a, c.b), c.more);
    EXPECT_EQ(_FMoreEqual(c.a, c.b), c.more || c.equal);
    EXPECT_EQ(_FLessEqual(c.a, c.b), !c.more);
  }
}

TEST(HostFunctions, GetColCountsPartsFromZero) {
  struct Case {
    std::string text;
    int index;
    std::string separator, part;
  } cases[] = {
      {"j,h,g", 0, ",", "j"},      {"j,h,g", 2, ",", "g"},          {"j,h,g", 3, ",", ""},
      {"j,h,g", -1, ",", ""},      {"j,,g", 1, ",", ""},             {",j", 1, ",", "j"},
      {" a , b ", 1, ",", " b "},  {"a||b||c", 2, "||", "c"},        {"abc", 0, "", "abc"},
      {"", 0, ",", ""},            {"\x81|x|y", 1, "|", "y"},        {"\x81|x|y", 0, "|", "\x81|x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " #" + std::to_string(c.index));
    std::string part = "previous";
    _kxGetCol(c.text.c_str(), c.index, c.separator.c_str(), &part);
    EXPECT_EQ(part, c.part);
  }
}

struct TBox {
  std::string text, caption;
  UINT flags;
};

TEST(HostFunctions, BoxesGoToTheMessageBoxService) {
  std::vector<TBox> boxes;
  SetMessageBoxService([&](HWND, const std::string& text, const std::string& caption, UINT flags) {
    boxes.push_back({text, caption, flags});
    return IDOK;
  });
  _AppMsgWarn("请配置消息中心服务器！");
  _AppMsgBox("连接失败");
  SetMessageBoxService(nullptr);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "请配置消息中心服务器！");
  EXPECT_EQ(boxes[0].flags & 0xF0, MB_ICONWARNING);
  EXPECT_EQ(boxes[1].text, "连接失败");
  EXPECT_EQ(boxes[1].flags & 0xF0, MB_ICONINFORMATION);
}

class HostServiceCall : public ::testing::Test {
 protected:
  void SetUp() override {
    Server.Start();
    SetEnvironmentVariable("WSNADDR", Server.Address());
    SetEnvironmentVariable("TUXEDO_PASS", "pw-of-the-domain");
    Server.SetIsAllow("1");
  }
  void TearDown() override { tpterm(); }
  tuxdomain::TDomainServer Server{"pw-of-the-domain"};
};

TEST_F(HostServiceCall, AThreadWithoutSessionGetsOneAndKeepsIt) {
  std::string output;
  EXPECT_EQ(_CallServiceE("svc_Checkgm", "", &output), 0);
  EXPECT_EQ(output, "<IsAllow>1</IsAllow>");
  EXPECT_EQ(_CallService2C("svc_Checkgm", "", &output, 0), 0);
  EXPECT_EQ(Server.SessionCount(), 1);
}

TEST_F(HostServiceCall, FailuresAreNegativeWithATextAndNoPassword) {
  std::string output;
  EXPECT_EQ(_CallService2C("HQTRAN_BATCH", "unreadable", &output, 0), -1);
  EXPECT_NE(output.find("unreadable"), std::string::npos) << "the service's own answer: " << output;
  EXPECT_EQ(_CallServiceE("NO_SUCH", "", &output), -1);
  EXPECT_FALSE(output.empty());

  std::thread([&] {
    SetEnvironmentVariable("TUXEDO_PASS", "wrong-password");
    EXPECT_EQ(_CallServiceE("svc_Checkgm", "", &output), -1);
  }).join();
  EXPECT_NE(output.find(std::to_string(TPEPERM)), std::string::npos) << output;
  EXPECT_EQ(output.find("wrong-password"), std::string::npos);
  EXPECT_EQ(_CallServiceE("svc_Checkgm", "", nullptr), -1);
}

}  // namespace
