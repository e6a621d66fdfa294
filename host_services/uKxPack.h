// The host's quote-packet library "kxPack.dll": TKxPackInterface holds its
// entry points (exported by ordinal), TKxPack owns one packet of it for
// building a request and reading a reply. A packet object serves one packet
// on one thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/vcl/Classes.h"
#include "platform/win/Windows.h"

class TKxPackInterface {
 public:
  static constexpr int SlotCount = 35;

  // The process's one instance, created on first use and never freed. When
  // the library cannot be loaded, a warning box "未找到kxPack.dll文件！..." is
  // shown (once per process) and every slot stays null.
  static TKxPackInterface& Instance();

  bool Loaded() const { return FModule != nullptr; }
  // The export with ordinal 1 to 35, or null.
  FARPROC Slot(int ordinal) const;
  // As Slot; raises Exception naming the operation when it is null.
  FARPROC Need(int ordinal, const char* operation) const;

 private:
  TKxPackInterface();
  HMODULE FModule = nullptr;
  FARPROC FSlots[SlotCount + 1] = {};
};

class TKxPack : public TComponent {
 public:
  // Raises Exception when the library or an entry point a call needs is
  // missing; otherwise the library's results are passed on as they come.
  explicit TKxPack(TComponent* AOwner);
  ~TKxPack() override;

  // Building: columns, then rows with values by column index.
  void AddField(const std::string& Name);
  bool AddRow();
  bool SetValue(int Column, const std::string& Text);
  // The packed text, without a terminating NUL; empty when nothing is packed.
  std::string GetPackStr();

  // Reading: load a text (kept alive in the object until the next one), walk
  // its rows, read the current row's values.
  void ResetUnpack();
  int SetUnpackStr(const std::string& Text);  // the library's load result (0 = read)
  bool First();
  bool Next();
  bool IsEof();
  int FindField(const std::string& Name);  // -1 when there is no such column
  // True when the library reported a failure; Value is then left as it was.
  bool GetValue(int Column, std::string& Value);
  // True when the library wrote the value as a number.
  bool GetValueTo(int Column, double* Value);

  intptr_t Handle() const { return FHandle; }

 private:
  TKxPackInterface& FLibrary;
  intptr_t FHandle = 0;
  std::string FUnpackText;
  std::string FPackText;
};
