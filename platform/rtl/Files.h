// Files by name and an open file for appending, as the log writers use them,
// and the system's source of random bytes. Failures are Exception with the
// file's name and the system's reason: "<What> "<name>". <reason>".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Size from the directory entry; -1 when the file is absent.
int64_t FileSizeOf(const std::string& fileName);
// Moves oldName to newName, replacing a file of that name. Exception
// ("Cannot rename file") when the move fails.
void RenameFile(const std::string& oldName, const std::string& newName);

// A file open for appending, created (mode 0644) when missing. Closed by its
// destructor. One thread at a time.
class TAppendFile {
 public:
  TAppendFile() = default;
  ~TAppendFile() { Close(); }
  TAppendFile(const TAppendFile&) = delete;
  TAppendFile& operator=(const TAppendFile&) = delete;

  // No effect while open; Exception ("Cannot open file") when the file
  // cannot be opened.
  void Open(const std::string& fileName);
  // REQUIRES: the file is open.
  // Writes data at the end of the file and empties it. When a write fails
  // part-way, data keeps only the bytes that did not reach the file and
  // Exception ("Cannot write file") is raised: appending data again later
  // neither repeats nor loses a byte.
  void Append(std::string& data);
  // Exception ("Cannot read size of") when closed or on failure.
  int64_t Size() const;
  // No effect when closed.
  void Close();

 private:
  int FFd = -1;
  std::string FFileName;
};

// Fills size bytes at buffer from the system's random source (blocking until
// it is seeded). Exception (what, as given) when the source fails.
void RandomBytes(void* buffer, size_t size, const std::string& what);
