// The book with a host function library that has no boxes: a box that cannot
// be shown is logged, and start-up goes on as after a shown one. A process of
// its own, since the function library loads once per process.
#include "tests/report_task/book/BookFixture.h"

namespace book_test {
namespace {

TEST(BookMissingBox, NoAddressLogsTheUnshownWarningAndReturnsFalse) {
  THostFolder host;
  // A built library without the boxes stands in for the host's.
  std::filesystem::copy_file(std::filesystem::path(GetModuleFolder()) / "libkxPack.so",
                             host.Folder() / "libq5pubfunc.so");
  const std::string built = GetModuleFolder();
  SetModuleFolder(host.Folder().string());
  {
    THostDatabase database(host.Folder() / "host.db");
    database.Exec("create table tsysparameter (l_serial_no integer, vc_value text)");
    TEntrustMainPush book(nullptr, MsgFilterRecord{"j", ""}, database.ConnectionString());
    EXPECT_FALSE(book.InitMsgServer());
    EXPECT_FALSE(book.MsgServerOk());
  }
  SetModuleFolder(built);
  const auto log = host.BookLog();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "[TEntrustMainPush.AppMsgWarn]DLL [ q5pubfunc.dll ] 函数 [ _AppMsgWarn ] 加载失败！"
                      "请配置消息中心服务器！配置位置:"),
            log.end());
}

}  // namespace
}  // namespace book_test
