// A middleware library of the bare host (libV9ADI.so in a folder of its own):
// every connection opens at once and every subscription is granted, with no
// server behind them. The factories named in the environment variable
// KX_BARE_NONE (for example "NewConfig") give none.
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "messaging/V9ADI.h"

namespace {

// Searches for the name inside the variable, so one value can list several factories. The variable
// is read at each call, which lets a test change it between clients; when it is unset, no factory
// is held back.
bool GivesNone(const char* factory) {
  const char* names = std::getenv("KX_BARE_NONE");
  return names && std::strstr(names, factory);
}

class TConfig : public TInterfacedObject<IConfigInterface> {
 public:
  void SetEntry(const char* Section, const char* Key, const char* Value) override {
    std::lock_guard<std::mutex> guard(FLock);
    // The line break keeps section and key apart: without it "a" with "bc" and "ab" with "c" would
    // share one entry.
    FEntries[std::string(Section) + '\n' + Key] = Value;
  }
  const char* GetEntry(const char* Section, const char* Key) override {
    std::lock_guard<std::mutex> guard(FLock);
    // A missing entry is created empty, so the caller gets "" and never null. The pointer stays
    // valid while other entries are added, since map nodes do not move, but not once this entry is
    // set again.
    return FEntries[std::string(Section) + '\n' + Key].c_str();
  }

 private:
  std::mutex FLock;
  std::map<std::string, std::string> FEntries;
};

// Drops what it is given and reports an empty topic and no filters. That is enough here, because
// AddSubscription ignores its parameter.
class TParam : public TInterfacedObject<ISubscribeParam> {
 public:
  void SetTopic(const char*) override {}
  void SetOption1(int32_t) override {}
  void SetOption2(int32_t) override {}
  void SetUserData(const void*, int32_t) override {}
  void PutFilter(const char*, const char*) override {}
  const char* GetTopic() override { return ""; }
  int32_t GetFilterCount() override { return 0; }
  const char* GetFilterName(int32_t) override { return ""; }
  const char* GetFilterValue(int32_t) override { return ""; }
};

class TSubscriber : public TInterfacedObject<CSubscribeInterface> {
 public:
  // The first subscription gets 1, the value BareHostTest expects. Removing one does not lower the
  // counter, so numbers are not reused.
  int32_t AddSubscription(ISubscribeParam*, int32_t, int32_t, int32_t) override { return ++FLastIndex; }
  int32_t RemoveSubscription(int32_t) override { return 0; }

 private:
  int32_t FLastIndex = 0;
};

// Returns 0 for success at each step and ignores the callbacks, so no event ever reaches the
// client from here.
class TConnection : public TInterfacedObject<IConnectionInterface> {
 public:
  int32_t InitConnection(IConnectionCallback*) override { return 0; }
  int32_t OpenConnection(int32_t) override { return 0; }
  void CloseConnection() override {}
  const char* ErrorText(int32_t) override { return "bare"; }
  CSubscribeInterface* CreateSubscriber(ISubscribeCallback*, const char*, int32_t, int32_t, int32_t) override {
    return new TSubscriber;
  }
  const char* LastCenterError() override { return ""; }
};

}  // namespace

// Default visibility keeps the factories findable by name even when the library is built with
// hidden symbols.
#define KX_EXPORT extern "C" __attribute__((visibility("default")))
// The asm label makes the exported symbol "NewConfig" while the C++ name stays different. It has
// to stand on a declaration, as GCC does not accept it on a function definition.
KX_EXPORT IConfigInterface* BareNewConfig() __asm__("NewConfig");
KX_EXPORT IConnectionInterface* BareNewConnection(IConfigInterface* Config) __asm__("NewConnection");
KX_EXPORT IF2UnPacker* BareNewUnPacker(const void* Data, int32_t Length) __asm__("NewUnPacker");
KX_EXPORT ISubscribeParam* BareNewSubscribeParam() __asm__("NewSubscribeParam");

IConfigInterface* BareNewConfig() { return GivesNone("NewConfig") ? nullptr : new TConfig; }
IConnectionInterface* BareNewConnection(IConfigInterface*) {
  return GivesNone("NewConnection") ? nullptr : new TConnection;
}
// Gives none whatever KX_BARE_NONE says: with no server there is no data to unpack.
IF2UnPacker* BareNewUnPacker(const void*, int32_t) { return nullptr; }
ISubscribeParam* BareNewSubscribeParam() { return GivesNone("NewSubscribeParam") ? nullptr : new TParam; }
