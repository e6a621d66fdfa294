// The process's pool of database objects and the select on its pooled query.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

#include "host_services/OrderList.h"
#include "platform/data/ADODB.h"
#include "platform/rtl/Variant.h"
#include "platform/vcl/Classes.h"
#include "platform/win/Windows.h"

// A query with a lock of its own, for callers on several threads.
class TLockAdoQuery : public TADOQuery {
 public:
  TLockAdoQuery() : TADOQuery(nullptr) {}
  static const char* ClassName() { return "TLockAdoQuery"; }
  void Lock() { FLock.Enter(); }
  void Unlock() { FLock.Leave(); }

 private:
  TCriticalSection FLock;
};

// One per process (ResourceManager()). Pooled objects are created on first
// request, without owner, and live until the manager goes, which frees them
// in key order. The pool lookup takes the manager's lock, which is never held
// while the host is asked for the connection string, so first use from
// several threads is safe, the host's window thread included.
class TResourceManager : public TObject {
 public:
  TResourceManager() = default;
  ~TResourceManager() override;

  // The pooled object of key ClassName + "_" + Slot; a dataset gets the
  // manager's connection string when it is created.
  template <class T>
  T* GetResource(int Slot) {
    return static_cast<T*>(Acquire(std::string(T::ClassName()) + "_" + IntToStr(Slot),
                                   [](const std::string& connectionString) -> TObject* {
                                     auto object = std::make_unique<T>();
                                     if constexpr (std::is_base_of_v<TCustomADODataSet, T>) {
                                       object->SetConnectionString(connectionString);
                                     }
                                     return object.release();
                                   }));
  }

  // Fetched from the host with GetConnectionString once, then kept.
  std::string ConnectionString();

 private:
  // The object of key, made with create (given the connection string) on
  // first request.
  TObject* Acquire(const std::string& key, const std::function<TObject*(const std::string&)>& create);
  std::mutex FLock;
  std::string FConnStr;
  TStrOrderList FPool;
};

// The process's manager: made when the library loads, freed when it unloads.
TResourceManager& ResourceManager();

// Field 0 of the first row of SQL on the pooled query (slot 1); Null when
// there is no row or the field is NULL. Callers are serialised by the
// query's lock. A failed select drops the query's connection, waits 3 s
// (handling window messages) and raises "<message>[SQL]<SQL>"; the next
// call connects again.
Variant QueryFirstValue(const std::string& SQL);

// Returns after Milliseconds of the tick count, sleeping 1 ms and handling
// the calling thread's pending window messages between checks.
void DelayWithMessages(unsigned Milliseconds);
