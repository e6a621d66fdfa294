/*
 * Sends a prompt through two stages: the text is first swapped for a fixed phrase if masking is
 * switched on and it reads like a database statement error, then a box is chosen. The skinned box
 * needs a host skin, the library and its export; lacking one of them, the prompt goes to the
 * application object, or to the system's message box when there is none.
 */
#include "controls/uMsgBoxPublic.h"

#include "controls/Kxutils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

using TKxMessageBox = int32_t (*)(const char* text, const char* caption, uint32_t flags);

const char* const kStatementWords[] = {"select", "update", "delete", "insert"};

bool MaskingRequested() {
  try {
    return GetEnvironmentVariable("Q57-SYS-63221") == "1";
  } catch (...) {
    return false;
  }
}

bool IsStatementError(const std::string& text) {
  // Lowercasing makes the test ignore case. Both "ora" and a statement word must occur: "ORA-00001
  // on INSERT" counts, "ORA-12541: no listener" does not.
  const std::string lower = LowerCase(text);
  if (lower.find("ora") == std::string::npos) return false;
  for (const char* word : kStatementWords)
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

int32_t ApplicationMessageBox(const std::string& text, const char* caption, uint32_t flags) {
  const std::string title = caption ? caption : "";
  if (TApplication* application = Application) return application->MessageBox(text, title, flags);
  return MessageBox(nullptr, text.c_str(), title.c_str(), flags);
}

TKxMessageBox SkinnedMessageBox() {
  HMODULE library = LoadMessageBoxLibrary();
  // The library is not freed after this, so the pointer stays callable.
  return library ? reinterpret_cast<TKxMessageBox>(GetProcAddress(library, "KxMessageBox")) : nullptr;
}

const char* NullWhenEmpty(const char* text) { return text && *text ? text : nullptr; }

}  // namespace

std::string MaskSqlErrorText(const std::string& text) {
  return MaskingRequested() && IsStatementError(text) ? std::string("执行语句失败") : text;
}

HMODULE LoadMessageBoxLibrary() {
  try {
    return LoadLibrary("kxmessagebox.dll");
  } catch (...) {
    return nullptr;
  }
}

int32_t ShowPromptBox(const char* text, const char* caption, uint32_t flags) {
  const std::string shown = MaskSqlErrorText(text ? text : "");
  if (HostSkinEnabled())
    if (TKxMessageBox skinned = SkinnedMessageBox())
      return skinned(NullWhenEmpty(shown.c_str()), NullWhenEmpty(caption), flags);
  return ApplicationMessageBox(shown, caption, flags);
}
