// Lexical view of an SQL text: every byte of the text belongs to exactly one
// token, so joining the token texts gives the text back unchanged.
#pragma once

#include <string>
#include <vector>

enum class TSqlTokenKind {
  Space,       // blanks and line breaks
  Comment,     // "-- ..." up to the line break (not included) or "/* ... */"
  Word,        // identifier or keyword
  QuotedName,  // "name"
  String,      // 'text' with '' for a quote
  Number,
  Param,       // :name, @name, ? or ?N
  Symbol       // operators and punctuation; "<=", ">=", "<>", "!=", "||" are one token
};

struct TSqlToken {
  TSqlTokenKind Kind;
  std::string Text;

  bool IsWord(const char* word) const;  // case-insensitive
  bool IsSymbol(const char* symbol) const;
  bool Significant() const { return Kind != TSqlTokenKind::Space && Kind != TSqlTokenKind::Comment; }
};

// Raises Exception for an unterminated literal, quoted name or comment.
// GBK double-byte characters are kept whole inside words, literals and comments.
std::vector<TSqlToken> TokenizeSql(const std::string& sql);

// Names of the placeholders in order of first appearance, without their
// prefix; every positional "?" gives one empty name.
std::vector<std::string> SqlParameterNames(const std::string& sql);
