/*
 * Wraps POSIX file calls and turns their failures into exceptions. Append and RandomBytes share
 * TransferAll, which hides short and interrupted transfers, while SystemError words the failures
 * that concern a file.
 */
#include "platform/rtl/Files.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/rtl/SysUtils.h"

namespace {

std::string SystemError(const char* what, const std::string& fileName, int error) {
  return Format("%s \"%s\". %s", what, fileName.c_str(), std::strerror(error));
}

// Calls Step(at, left) until size bytes are done, retrying an interrupted
// call; gives the bytes done and sets error (EIO for a call that did
// nothing) when a call fails.
template <class TStep>
size_t TransferAll(size_t size, int& error, TStep step) {
  // A size of 0 makes no call and succeeds. Otherwise step may do part of the work: of 10 bytes, 4
  // may go first and the next call gets at 4, left 6.
  size_t done = 0;
  error = 0;
  while (done < size) {
    const ssize_t n = step(done, size - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero progress counts as failure, since retrying it could loop forever.
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  return done;
}

}  // namespace

int64_t FileSizeOf(const std::string& fileName) {
  struct stat info {};
  // Any stat failure gives -1, not just a missing file.
  if (::stat(fileName.c_str(), &info) != 0) return -1;
  return info.st_size;
}

void RenameFile(const std::string& oldName, const std::string& newName) {
  if (std::rename(oldName.c_str(), newName.c_str()) != 0)
    throw Exception(SystemError("Cannot rename file", oldName, errno));
}

void TAppendFile::Open(const std::string& fileName) {
  if (FFd >= 0) return;
  // O_APPEND places each write at the file's current end, even if another descriptor has extended
  // it. O_CLOEXEC keeps the descriptor out of programs started by exec.
  FFd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (FFd < 0) throw Exception(SystemError("Cannot open file", fileName, errno));
  FFileName = fileName;
}

void TAppendFile::Append(std::string& data) {
  assert(FFd >= 0);
  int error = 0;
  const size_t done = TransferAll(data.size(), error, [&](size_t at, size_t left) {
    return ::write(FFd, data.data() + at, left);
  });
  if (error == 0) {
    data.clear();
    return;
  }
  // The written prefix must go before the throw, so that a retry starts at the first unwritten
  // byte.
  data.erase(0, done);
  throw Exception(SystemError("Cannot write file", FFileName, error));
}

int64_t TAppendFile::Size() const {
  struct stat info {};
  if (::fstat(FFd, &info) != 0) throw Exception(SystemError("Cannot read size of", FFileName, errno));
  return info.st_size;
}

void TAppendFile::Close() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
}

void RandomBytes(void* buffer, size_t size, const std::string& what) {
  unsigned char* bytes = static_cast<unsigned char*>(buffer);
  int error = 0;
  // getrandom may return fewer bytes than asked, so it runs through the same loop. On failure the
  // buffer may be partly filled.
  TransferAll(size, error, [&](size_t at, size_t left) { return getrandom(bytes + at, left, 0); });
  if (error != 0) throw Exception(what);
}
