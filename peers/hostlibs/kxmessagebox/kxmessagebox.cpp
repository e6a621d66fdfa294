// The skinned message box library, libkxmessagebox.so ("kxmessagebox.dll"):
// its boxes go to the process's message box service, so the demo host prints
// them and tests record them like any other box.
#include <atomic>
#include <cstdint>

#include "platform/win/Windows.h"

namespace {
std::atomic<int32_t> ShownCount{0};
}

extern "C" {

// Shows the box and returns the identifier of the button pressed. A null
// text or caption is an empty one.
int32_t KxMessageBox(const char* text, const char* caption, uint32_t flags) {
  ++ShownCount;
  return MessageBox(nullptr, text ? text : "", caption ? caption : "", flags);
}

// How many boxes this library has shown, so a caller can tell its boxes from
// the ordinary ones.
int32_t KxMessageBoxShownCount() { return ShownCount.load(); }

}  // extern "C"
