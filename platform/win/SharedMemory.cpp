// Named file mappings on POSIX shared memory. Another process may plant an
// object under a name we use, so an object is trusted only when it belongs to
// this user and grants nothing to group or others.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "platform/win/WinInternal.h"

namespace {

class MappingObject : public kxwin::KernelObject {
 public:
  MappingObject(int fd, size_t size, bool writable, std::string unlinkName)
      : Fd(fd), Size(size), Writable(writable), FUnlinkName(std::move(unlinkName)) {}
  ~MappingObject() override { close(Fd); }
  void OnClose() override {
    if (!FUnlinkName.empty()) shm_unlink(FUnlinkName.c_str());
  }
  const int Fd;
  const size_t Size;
  const bool Writable;

 private:
  const std::string FUnlinkName;  // set for the creator
};

std::string ObjectName(const char* name) {
  std::string result = "/kx_";
  for (const char* p = name; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    result += (std::isalnum(c) || c == '_' || c == '-' || c == '.') ? static_cast<char>(c) : '_';
  }
  return result;
}

bool Trusted(int fd, struct stat* st) {
  return fstat(fd, st) == 0 && S_ISREG(st->st_mode) && st->st_uid == geteuid() && (st->st_mode & 077) == 0;
}

struct Views {
  std::mutex m;
  std::map<const void*, size_t> lengths;
};

Views& AllViews() {
  static Views* views = new Views;  // never freed: used up to exit
  return *views;
}

HANDLE Fail(DWORD error) {
  SetLastError(error);
  return nullptr;
}

}  // namespace

HANDLE CreateFileMapping(HANDLE file, void*, DWORD, DWORD sizeHigh, DWORD sizeLow, const char* name) {
  if (file != INVALID_HANDLE_VALUE || !name || !*name) return Fail(ERROR_INVALID_PARAMETER);
  const size_t size = (static_cast<size_t>(sizeHigh) << 32) | sizeLow;
  if (size == 0) return Fail(ERROR_INVALID_PARAMETER);
  const std::string objectName = ObjectName(name);
  bool created = true;
  int fd = shm_open(objectName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0 && errno == EEXIST) {
    created = false;
    fd = shm_open(objectName.c_str(), O_RDWR, 0);
  }
  if (fd < 0) return Fail(ERROR_ACCESS_DENIED);
  struct stat st;
  if (created) {
    if (fchmod(fd, 0600) != 0 || ftruncate(fd, static_cast<off_t>(size)) != 0 || !Trusted(fd, &st)) {
      close(fd);
      shm_unlink(objectName.c_str());
      return Fail(ERROR_ACCESS_DENIED);
    }
    SetLastError(ERROR_SUCCESS);
  } else {
    if (!Trusted(fd, &st)) {
      close(fd);
      return Fail(ERROR_ACCESS_DENIED);
    }
    if (static_cast<size_t>(st.st_size) < size && ftruncate(fd, static_cast<off_t>(size)) != 0) {
      close(fd);
      return Fail(ERROR_ACCESS_DENIED);
    }
    SetLastError(ERROR_ALREADY_EXISTS);
  }
  const size_t actual = created ? size : std::max(size, static_cast<size_t>(st.st_size));
  const DWORD error = GetLastError();
  HANDLE handle = kxwin::AddHandle(std::make_shared<MappingObject>(fd, actual, true, created ? objectName : ""));
  SetLastError(error);
  return handle;
}

HANDLE OpenFileMapping(DWORD, BOOL, const char* name) {
  if (!name || !*name) return Fail(ERROR_INVALID_PARAMETER);
  const int fd = shm_open(ObjectName(name).c_str(), O_RDONLY, 0);
  if (fd < 0) return Fail(ERROR_FILE_NOT_FOUND);
  struct stat st;
  if (!Trusted(fd, &st)) {
    close(fd);
    return Fail(ERROR_FILE_NOT_FOUND);
  }
  return kxwin::AddHandle(std::make_shared<MappingObject>(fd, static_cast<size_t>(st.st_size), false, ""));
}

void* MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, size_t bytes) {
  auto object = kxwin::LookupHandleAs<MappingObject>(mapping);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  const size_t offset = (static_cast<size_t>(offsetHigh) << 32) | offsetLow;
  if (offset % static_cast<size_t>(sysconf(_SC_PAGESIZE)) != 0 || offset >= object->Size ||
      bytes > object->Size - offset) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const size_t length = bytes ? bytes : object->Size - offset;
  const bool write = object->Writable && (access & FILE_MAP_WRITE) != 0;
  void* view = mmap(nullptr, length, PROT_READ | (write ? PROT_WRITE : 0), MAP_SHARED, object->Fd,
                    static_cast<off_t>(offset));
  if (view == MAP_FAILED) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  Views& views = AllViews();
  std::lock_guard<std::mutex> lock(views.m);
  views.lengths[view] = length;
  return view;
}

BOOL UnmapViewOfFile(const void* view) {
  size_t length = 0;
  {
    Views& views = AllViews();
    std::lock_guard<std::mutex> lock(views.m);
    auto it = views.lengths.find(view);
    if (it == views.lengths.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    length = it->second;
    views.lengths.erase(it);
  }
  munmap(const_cast<void*>(view), length);
  return TRUE;
}
