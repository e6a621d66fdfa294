// The one road of the pack's prompts: the host's skinned message box when
// the host has skins, else the application's message box.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/Windows.h"

// Shows the prompt (masked by MaskSqlErrorText) and returns the identifier
// of the button pressed. Never raises: a missing skinned library falls back
// to the application's message box.
int32_t ShowPromptBox(const char* text, const char* caption, uint32_t flags);

// "执行语句失败" in place of a database statement error when the site sets
// Q57-SYS-63221 to "1"; otherwise the text itself.
std::string MaskSqlErrorText(const std::string& text);

// The skinned message box library, loaded for good; none when it is missing.
HMODULE LoadMessageBoxLibrary();
