// Any text given to the tagged name/value list: parsing must end and every
// entry must be found again by its name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "messaging/kxPackage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TkxPackage list;
  list.SetText(text);
  if (static_cast<size_t>(list.Count()) > size) std::abort();
  for (int i = 0; i < list.Count(); ++i) {
    std::string value;
    if (!list.GetValue(list.Items(i).Name, value) || value != list.Items(i).Value) std::abort();
  }
  list.SetText(text);  // a second pass only replaces values
  return 0;
}
