/*
 * Cuts SQL text into tokens in a single left-to-right pass: the first byte, sometimes with the one
 * after it, picks the token kind, and a helper finds where that token ends. The token tests and
 * the placeholder list work on the result, so a "?" or ":name" inside a literal or comment is not
 * taken for a placeholder.
 */
#include "platform/data/SqlTokenizer.h"

#include <algorithm>
#include <cctype>

#include "platform/rtl/Gbk.h"
#include "platform/rtl/SysUtils.h"

namespace {

bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
// "$" and "#" continue a word but cannot start one: v$x is one word, while $x is a symbol and a
// word.
bool IsWordPart(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// End of a word starting at i; a double-byte character is taken whole, so a
// trail byte that looks like punctuation stays inside the word.
size_t WordEnd(const std::string& s, size_t i) {
  while (i < s.size() && IsWordPart(static_cast<unsigned char>(s[i]))) {
    i = IsDBCSLeadByte(static_cast<unsigned char>(s[i])) ? std::min(i + 2, s.size()) : i + 1;
  }
  return i;
}

// A doubled quote is content, so 'a''b' is one token. Scanning bytes is enough because GBK trail
// bytes start at 0x40, above both quote characters.
size_t QuotedEnd(const std::string& s, size_t i, char quote, const char* what) {
  for (size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] != quote) continue;
    if (j + 1 < s.size() && s[j + 1] == quote) {
      ++j;
      continue;
    }
    return j + 1;
  }
  throw Exception(std::string("SQL text has an unterminated ") + what);
}

size_t NumberEnd(const std::string& s, size_t i) {
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
  }
  // An exponent counts only if a digit follows: 1.5e-3 is one number, but 2e+ ends after the 2 and
  // leaves e as a word.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    if (j < s.size() && IsDigit(s[j])) {
      i = j;
      while (i < s.size() && IsDigit(s[i])) ++i;
    }
  }
  return i;
}

}  // namespace

// A quoted name never matches, so "select" in double quotes is not read as the keyword.
bool TSqlToken::IsWord(const char* word) const { return Kind == TSqlTokenKind::Word && SameText(Text, word); }
bool TSqlToken::IsSymbol(const char* symbol) const { return Kind == TSqlTokenKind::Symbol && Text == symbol; }

std::vector<TSqlToken> TokenizeSql(const std::string& s) {
  std::vector<TSqlToken> tokens;
  size_t i = 0;
  // Takes the text from i to end and moves i there; end must lie beyond i, or the loop would not
  // advance.
  auto add = [&](TSqlTokenKind kind, size_t end) {
    tokens.push_back({kind, s.substr(i, end - i)});
    i = end;
  };
  while (i < s.size()) {
    const unsigned char c = s[i];
    const char next = i + 1 < s.size() ? s[i + 1] : '\0';
    if (c <= ' ') {
      size_t j = i;
      while (j < s.size() && static_cast<unsigned char>(s[j]) <= ' ') ++j;
      add(TSqlTokenKind::Space, j);
    } else if (c == '-' && next == '-') {
      // Without a line break find gives npos, which min cuts to the end of the text.
      add(TSqlTokenKind::Comment, std::min(s.find('\n', i), s.size()));
    } else if (c == '/' && next == '*') {
      const size_t close = s.find("*/", i + 2);
      if (close == std::string::npos) throw Exception("SQL text has an unterminated comment");
      add(TSqlTokenKind::Comment, close + 2);
    } else if (c == '\'') {
      add(TSqlTokenKind::String, QuotedEnd(s, i, '\'', "text literal"));
    } else if (c == '"') {
      add(TSqlTokenKind::QuotedName, QuotedEnd(s, i, '"', "quoted name"));
    } else if (IsDigit(c) || (c == '.' && IsDigit(next))) {
      add(TSqlTokenKind::Number, NumberEnd(s, i));
    } else if (IsWordStart(c)) {
      add(TSqlTokenKind::Word, WordEnd(s, i));
    } else if ((c == ':' || c == '@') && IsWordStart(static_cast<unsigned char>(next))) {
      add(TSqlTokenKind::Param, WordEnd(s, i + 1));
    } else if (c == '?') {
      size_t j = i + 1;
      while (j < s.size() && IsDigit(s[j])) ++j;
      add(TSqlTokenKind::Param, j);
    } else {
      static const char* const pairs[] = {"<=", ">=", "<>", "!=", "||", "=="};
      size_t len = 1;
      for (const char* p : pairs) {
        if (c == p[0] && next == p[1]) len = 2;
      }
      add(TSqlTokenKind::Symbol, i + len);
    }
  }
  return tokens;
}

std::vector<std::string> SqlParameterNames(const std::string& sql) {
  std::vector<std::string> names;
  for (const TSqlToken& t : TokenizeSql(sql)) {
    if (t.Kind != TSqlTokenKind::Param) continue;
    if (t.Text[0] == '?') {
      names.emplace_back();
      continue;
    }
    std::string name = t.Text.substr(1);
    // Names differing only in case are one parameter under its first spelling: ":Id, :ID, ?" gives
    // "Id" and an empty name.
    const bool seen = std::any_of(names.begin(), names.end(),
                                  [&](const std::string& n) { return SameText(n, name); });
    if (!seen) names.push_back(std::move(name));
  }
  return names;
}
