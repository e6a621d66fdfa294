// The messaging middleware as the system sees it: the reference-counted
// interfaces of its client library "V9ADI.dll" and the loader of that
// library's four factories. Every object of the library starts with a
// reference count of 0; whoever keeps it takes a reference (TIntf does) and
// the object goes when the last reference is released. Texts cross the
// boundary as NUL-terminated GBK strings; a text an object returns is valid
// until the object's next call.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

#include "platform/win/Windows.h"

class IKnown {
 public:
  virtual int32_t QueryInterface(const char* Name, void** Object) = 0;
  virtual int32_t AddRef() = 0;
  virtual int32_t Release() = 0;

 protected:
  ~IKnown() = default;
};

// Holds one reference to an interface.
template <typename T>
class TIntf {
 public:
  TIntf() = default;
  TIntf(T* Object) : FObject(Object) {
    if (FObject) FObject->AddRef();
  }
  TIntf(const TIntf& Other) : TIntf(Other.FObject) {}
  TIntf(TIntf&& Other) noexcept : FObject(std::exchange(Other.FObject, nullptr)) {}
  TIntf& operator=(TIntf Other) noexcept {
    std::swap(FObject, Other.FObject);
    return *this;
  }
  ~TIntf() { Reset(); }
  void Reset() {
    if (T* object = std::exchange(FObject, nullptr)) object->Release();
  }
  T* Get() const { return FObject; }
  T* operator->() const { return FObject; }
  explicit operator bool() const { return FObject != nullptr; }

 private:
  T* FObject = nullptr;
};

// A reference-counted object that deletes itself at its last release.
template <typename TInterface>
class TInterfacedObject : public TInterface {
 public:
  int32_t QueryInterface(const char*, void** Object) override {
    if (Object) *Object = nullptr;
    return -1;
  }
  int32_t AddRef() override { return ++FRefCount; }
  int32_t Release() override {
    const int32_t count = --FRefCount;
    if (count == 0) delete this;
    return count;
  }

 protected:
  virtual ~TInterfacedObject() = default;

 private:
  std::atomic<int32_t> FRefCount{0};
};

class IConfigInterface : public IKnown {
 public:
  virtual void SetEntry(const char* Section, const char* Key, const char* Value) = 0;
  // The value, or "" when the entry was never set.
  virtual const char* GetEntry(const char* Section, const char* Key) = 0;
};

class IConnectionInterface;
class CSubscribeInterface;

// Notifications of a connection, in the library's order; they run on the
// library's threads.
class IConnectionCallback : public IKnown {
 public:
  virtual void OnConnect(IConnectionInterface* Connection) = 0;
  virtual void OnSafeConnect(IConnectionInterface* Connection) = 0;
  virtual void OnConnectionReady(IConnectionInterface* Connection) = 0;
  virtual void OnAbnormalClose(IConnectionInterface* Connection) = 0;
  virtual void OnSent(IConnectionInterface* Connection, int32_t, int32_t, int32_t, int32_t) = 0;
  virtual void OnReceivedAck(IConnectionInterface* Connection, int32_t, int32_t, int32_t) = 0;
  virtual void OnBusinessMessage(IConnectionInterface* Connection, int32_t Type, const void* Data,
                                 int32_t Length) = 0;
  virtual void OnReceivedBiz(IConnectionInterface* Connection, int32_t, int32_t, int32_t, int32_t, int32_t) = 0;
  virtual void OnReceivedBizEx(IConnectionInterface* Connection, int32_t, int32_t, int32_t) = 0;
  virtual void OnReceivedBizMsg(IConnectionInterface* Connection, int32_t, int32_t, int32_t) = 0;
  virtual void OnReceivedReply(IConnectionInterface* Connection, int32_t, int32_t, int32_t) = 0;
  virtual void OnReceivedNotice(IConnectionInterface* Connection, int32_t, int32_t) = 0;
  virtual void OnClosed(IConnectionInterface* Connection, int32_t, int32_t, int32_t) = 0;
  virtual void OnQueueFull(IConnectionInterface* Connection, int32_t, int32_t, int32_t, int32_t) = 0;
};

// What the library hands with every pushed message (fields the size of a
// pointer where the library passes an address).
struct TRecvRecord {
  const void* KeyPacket = nullptr;  // the keyword packet, for NewUnPacker
  int32_t KeyPacketLength = 0;
  int32_t Reserved1 = 0;
  int32_t Reserved2 = 0;
  char Topic[260] = {};  // NUL-terminated unless all 260 bytes are used
};

class ISubscribeCallback : public IKnown {
 public:
  virtual void OnSubscriptionData(CSubscribeInterface* Subscriber, int32_t SubscribeIndex, const void* Data,
                                  int32_t Length, const TRecvRecord* RecvData) = 0;
  virtual void OnSubscriptionNotice(CSubscribeInterface* Subscriber, int32_t, int32_t) = 0;
};

class ISubscribeParam : public IKnown {
 public:
  virtual void SetTopic(const char* Topic) = 0;
  virtual void SetOption1(int32_t Value) = 0;
  virtual void SetOption2(int32_t Value) = 0;
  virtual void SetUserData(const void* Data, int32_t Length) = 0;
  // Several values of one field are separated by the byte 0x02.
  virtual void PutFilter(const char* Name, const char* Value) = 0;
  virtual const char* GetTopic() = 0;
  virtual int32_t GetFilterCount() = 0;
  virtual const char* GetFilterName(int32_t Index) = 0;
  virtual const char* GetFilterValue(int32_t Index) = 0;
};

class CSubscribeInterface : public IKnown {
 public:
  // > 0: the new subscription's index; <= 0: an error code.
  virtual int32_t AddSubscription(ISubscribeParam* Param, int32_t TimeOut, int32_t, int32_t) = 0;
  // 0: cancelled; anything else an error code.
  virtual int32_t RemoveSubscription(int32_t SubscribeIndex) = 0;
};

class IConnectionInterface : public IKnown {
 public:
  // 0: ready to connect.
  virtual int32_t InitConnection(IConnectionCallback* Callback) = 0;
  // 0: connected; negative: an error code; positive: no connection and no error.
  virtual int32_t OpenConnection(int32_t TimeOut) = 0;
  virtual void CloseConnection() = 0;
  virtual const char* ErrorText(int32_t Code) = 0;
  virtual CSubscribeInterface* CreateSubscriber(ISubscribeCallback* Callback, const char* Name, int32_t TimeOut,
                                                int32_t, int32_t) = 0;
  virtual const char* LastCenterError() = 0;
};

// Rows of a middleware packet with a row cursor. Column types: 'S' text, 'I'
// integer, 'F' real, 'R' raw bytes.
class IF2ResultSet : public IKnown {
 public:
  virtual int32_t ColumnCount() = 0;
  virtual const char* ColumnName(int32_t Column) = 0;
  virtual char ColumnType(int32_t Column) = 0;
  virtual int32_t ColumnWidth(int32_t Column) = 0;
  virtual int32_t ColumnScale(int32_t Column) = 0;
  virtual void NextRow() = 0;
  virtual int32_t AtEnd() = 0;  // 1 after the last row
  virtual const char* TextAt(int32_t Column) = 0;
  virtual int32_t IntegerAt(int32_t Column) = 0;
  virtual double FloatAt(int32_t Column) = 0;
  // nullptr when the column is absent.
  virtual const char* TextOf(const char* Name) = 0;
  virtual const void* BytesOf(const char* Name, int32_t* Length) = 0;
};

class IF2UnPacker : public IF2ResultSet {
 public:
  virtual int32_t RecordCount() = 0;
  virtual void FirstRow() = 0;
};

// --- Loader -------------------------------------------------------------------
// The library is loaded from the module folder when first needed and never
// freed. Failures raise Exception: "V9ADI.dll找不到", "V9ADI.dll中找不到函数<name>".

HMODULE LoadV9Adi();
FARPROC GetV9AdiProc(const char* Name);
// Each looks its export up anew and returns what it returns (maybe none).
IConfigInterface* NewConfig();
IConnectionInterface* NewConnection(IConfigInterface* Config);
IF2UnPacker* NewUnPacker(const void* Data, int32_t Length);
ISubscribeParam* NewSubscribeParam();

// The factories' signatures, as the library exports them with C linkage.
using TNewConfig = IConfigInterface* (*)();
using TNewConnection = IConnectionInterface* (*)(IConfigInterface*);
using TNewUnPacker = IF2UnPacker* (*)(const void*, int32_t);
using TNewSubscribeParam = ISubscribeParam* (*)();
