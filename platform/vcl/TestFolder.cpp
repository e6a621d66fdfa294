/*
 * Makes one folder per process on the first request and keeps it in a function-local static, whose
 * destructor deletes the tree at normal exit; further folders are created inside it with mkdtemp
 * and go with it.
 */
#include "platform/vcl/TestFolder.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/rtl/SysUtils.h"

namespace {

class TProcessFolder {
 public:
  TProcessFolder() : FOwner(::getpid()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("kx_" + std::to_string(FOwner) + "_XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw Exception("cannot make a test folder " + pattern);
    FPath = pattern + "/";
  }
  ~TProcessFolder() {
    // A forked child inherits the static and runs this destructor too, but its pid differs from
    // the recorded one.
    if (::getpid() != FOwner) return;
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TProcessFolder(const TProcessFolder&) = delete;
  TProcessFolder& operator=(const TProcessFolder&) = delete;

  const std::string& Path() const { return FPath; }

 private:
  const pid_t FOwner;
  std::string FPath;
};

}  // namespace

const std::string& TestTempFolder() {
  static const TProcessFolder folder;
  return folder.Path();
}

std::string NewTestSubfolder(const std::string& prefix) {
  std::string pattern = TestTempFolder() + prefix + "-XXXXXX";
  if (!::mkdtemp(pattern.data())) throw Exception("cannot make a test folder " + pattern);
  return pattern + "/";
}
