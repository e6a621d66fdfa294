#include "host_services/uKxPack.h"

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

using PNewPacket = intptr_t (*)();
using PHandleProc = void (*)(intptr_t);
using PHandleFunc = int (*)(intptr_t);
using PTextFunc = int (*)(intptr_t, const char*);
using PTextProc = void (*)(intptr_t, const char*);
using PCopyPacked = void (*)(intptr_t, char*);
using PPutValue = int (*)(intptr_t, int, const char*, int);
using PValueAsFloat = int (*)(intptr_t, int, double*);
using PValueText = int (*)(intptr_t, int, const char**);

enum TOrdinal {
  kNewPacket = 1,
  kFreePacket = 2,
  kLoadPacketText = 4,
  kPackedLength = 5,
  kCopyPackedText = 6,
  kFirstRow = 7,
  kNextRow = 9,
  kAtEnd = 11,
  kColumnIndex = 13,
  kAppendColumn = 16,
  kAppendRow = 18,
  kPutValue = 22,
  kValueAsFloat = 30,
  kValueText = 33,
  kResetReader = 35,
};

template <typename F>
F Entry(const TKxPackInterface& library, int ordinal, const char* operation) {
  return reinterpret_cast<F>(library.Need(ordinal, operation));
}

}  // namespace

TKxPackInterface& TKxPackInterface::Instance() {
  static TKxPackInterface* instance = new TKxPackInterface();
  return *instance;
}

TKxPackInterface::TKxPackInterface() : FModule(LoadLibrary("kxPack.dll")) {
  if (!FModule) {
    const char* text = "未找到kxPack.dll文件！TKxPack无法工作！";
    if (Application)
      Application->MessageBox(text, "错误", MB_OK | MB_ICONWARNING);
    else
      MessageBox(nullptr, text, "错误", MB_OK | MB_ICONWARNING);
    return;
  }
  for (int k = 1; k <= SlotCount; ++k) FSlots[k] = GetProcAddress(FModule, MAKEINTRESOURCE(k));
}

FARPROC TKxPackInterface::Slot(int ordinal) const {
  return ordinal >= 1 && ordinal <= SlotCount ? FSlots[ordinal] : nullptr;
}

FARPROC TKxPackInterface::Need(int ordinal, const char* operation) const {
  FARPROC entry = Slot(ordinal);
  if (!entry)
    throw Exception(std::string("kxPack.dll 函数 [ ") + operation + " ] (" + IntToStr(ordinal) + ") 不可用");
  return entry;
}

TKxPack::TKxPack(TComponent* AOwner) : TComponent(AOwner), FLibrary(TKxPackInterface::Instance()) {
  FHandle = Entry<PNewPacket>(FLibrary, kNewPacket, "NewPacket")();
}

TKxPack::~TKxPack() {
  if (auto freePacket = reinterpret_cast<PHandleProc>(FLibrary.Slot(kFreePacket))) freePacket(FHandle);
}

void TKxPack::AddField(const std::string& Name) {
  Entry<PTextProc>(FLibrary, kAppendColumn, "AppendColumn")(FHandle, Name.c_str());
}

bool TKxPack::AddRow() { return Entry<PHandleFunc>(FLibrary, kAppendRow, "AppendRow")(FHandle) != 0; }

bool TKxPack::SetValue(int Column, const std::string& Text) {
  return Entry<PPutValue>(FLibrary, kPutValue, "PutValue")(FHandle, Column, Text.c_str(),
                                                          static_cast<int>(Text.size())) != 0;
}

std::string TKxPack::GetPackStr() {
  const int length = Entry<PHandleFunc>(FLibrary, kPackedLength, "PackedLength")(FHandle);
  if (length <= 0) return {};
  auto copyPacked = Entry<PCopyPacked>(FLibrary, kCopyPackedText, "CopyPackedText");
  FPackText.assign(static_cast<size_t>(length), '\0');
  copyPacked(FHandle, FPackText.data());
  // The library's length counts the NUL, which is no part of the text.
  return FPackText.substr(0, static_cast<size_t>(length) - 1);
}

void TKxPack::ResetUnpack() { Entry<PHandleProc>(FLibrary, kResetReader, "ResetReader")(FHandle); }

int TKxPack::SetUnpackStr(const std::string& Text) {
  auto load = Entry<PTextFunc>(FLibrary, kLoadPacketText, "LoadPacketText");
  auto firstRow = Entry<PHandleFunc>(FLibrary, kFirstRow, "FirstRow");
  FUnpackText = Text;
  const int result = load(FHandle, FUnpackText.c_str());
  firstRow(FHandle);
  return result;
}

bool TKxPack::First() { return Entry<PHandleFunc>(FLibrary, kFirstRow, "FirstRow")(FHandle) != 0; }

bool TKxPack::Next() { return Entry<PHandleFunc>(FLibrary, kNextRow, "NextRow")(FHandle) != 0; }

bool TKxPack::IsEof() { return Entry<PHandleFunc>(FLibrary, kAtEnd, "AtEnd")(FHandle) != 0; }

int TKxPack::FindField(const std::string& Name) {
  return Entry<PTextFunc>(FLibrary, kColumnIndex, "ColumnIndex")(FHandle, Name.c_str());
}

bool TKxPack::GetValue(int Column, std::string& Value) {
  const char* text = nullptr;
  const int failed = Entry<PValueText>(FLibrary, kValueText, "ValueText")(FHandle, Column, &text);
  if (failed == 0) Value = text ? std::string(text) : std::string();
  return failed != 0;
}

bool TKxPack::GetValueTo(int Column, double* Value) {
  return Entry<PValueAsFloat>(FLibrary, kValueAsFloat, "ValueAsFloat")(FHandle, Column, Value) != 0;
}
