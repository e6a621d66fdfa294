// The message of the Exception an action raises, for tests that compare it.
#pragma once

#include <functional>
#include <string>

#include "platform/rtl/SysUtils.h"

// "(nothing raised)" when the action returns.
inline std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "(nothing raised)";
}
