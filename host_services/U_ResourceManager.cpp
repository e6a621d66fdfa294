#include "host_services/U_ResourceManager.h"

#include "host_services/uConnectionString.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

TResourceManager TheResourceManager;

}  // namespace

TResourceManager& ResourceManager() { return TheResourceManager; }

TResourceManager::~TResourceManager() {
  for (int i = 0; i < FPool.Count(); ++i) {
    try {
      delete static_cast<TObject*>(FPool.Items(i)->Obj);
    } catch (...) {
      // One object that fails to go does not keep the others.
    }
  }
  FPool.Clear();
}

TObject* TResourceManager::Acquire(const std::string& key,
                                  const std::function<TObject*(const std::string&)>& create) {
  {
    std::lock_guard<std::mutex> guard(FLock);
    TStrOrderListNode* node = nullptr;
    if (FPool.Find(key, node)) return static_cast<TObject*>(node->Obj);
  }
  const std::string connectionString = ConnectionString();
  std::lock_guard<std::mutex> guard(FLock);
  TStrOrderListNode* node = nullptr;
  if (FPool.Find(key, node)) return static_cast<TObject*>(node->Obj);  // made meanwhile
  TObject* object = create(connectionString);
  FPool.Insert(key, object);
  return object;
}

std::string TResourceManager::ConnectionString() {
  {
    std::lock_guard<std::mutex> guard(FLock);
    if (!FConnStr.empty()) return FConnStr;
  }
  // Asked without the lock: the host's window thread may need the pool
  // itself before it answers.
  const std::string fetched = GetConnectionString();
  std::lock_guard<std::mutex> guard(FLock);
  if (FConnStr.empty()) FConnStr = fetched;
  return FConnStr;
}

void DelayWithMessages(unsigned Milliseconds) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < Milliseconds) {
    Sleep(1);
    if (Application) Application->ProcessMessages();
  }
}

Variant QueryFirstValue(const std::string& SQL) {
  TLockAdoQuery* query = ResourceManager().GetResource<TLockAdoQuery>(1);
  query->Lock();
  struct TUnlock {
    TLockAdoQuery* Query;
    ~TUnlock() { Query->Unlock(); }
  } unlock{query};
  try {
    query->Close();
    query->SQL().SetText(SQL);
    query->Open();
  } catch (const std::exception& e) {
    const std::string message = e.what();
    query->SetConnectionString("");
    DelayWithMessages(3000);
    query->SetConnectionString(ResourceManager().ConnectionString());
    throw Exception(message + "[SQL]" + SQL);
  }
  if (query->Eof() || query->FieldCount() == 0) return Variant::Null();
  const Variant value = query->Fields(0).Value();
  return value.IsEmpty() ? Variant::Null() : value;
}
