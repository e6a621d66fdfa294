// Pinyin initials of GBK text, for finding an entry by the first letters of
// the syllables of its name.
#pragma once

#include <string>

// The lower-case initials of the readings of one double-byte character (its
// two bytes), most common first: only the first one when firstOnly. A pair
// without a table cell (punctuation, user-defined areas, anything that is
// not two bytes) comes back unchanged.
std::string GetCharPinyin(const std::string& character, bool firstOnly);

// Every double-byte character replaced by its first initial, single bytes
// kept as they are, and all spaces removed.
std::string StringToPinyinInitials(const std::string& text);
