// Text table packet: one or more tables (named columns, rows of text values)
// in a single byte string. Every item, header counts included, ends with the
// byte 0x01; a table starts with its column count ("%5d") and row count
// ("%10d"), then the column names, then the values row by row.
//
// Writer and reader objects serve one packet on one thread and are never
// shared. Reader failures raise Exception with the unpacking texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Packetx {

inline constexpr char kSeparator = '\x01';

class TPack;

// One table of a writer. The writer checks nothing: the caller adds exactly
// ColCount names and ColCount x RowCount values after BeginSection.
class TPackSection {
 public:
  explicit TPackSection(TPack* Pack);

  void BeginSection(int32_t ColCount, int32_t RowCount);
  void AddField(const std::string& Name);
  void AddValue(const std::string& Value);

  TPack* Pack;
  int32_t ColCount = 0, RowCount = 0;
  int32_t FieldCount = 0, ValueCount = 0;
  int32_t Start;  // offset of the header in the pack text
  int32_t HeadSize = 0;
  int32_t Size = 0;

 private:
  int32_t Append(const std::string& item);
};

// Owns the packet text; it is NUL-terminated after every append. A pack made
// without its own buffer gets one at its first append.
class TPack {
 public:
  explicit TPack(bool OwnsBuffer);
  virtual ~TPack();
  TPack(const TPack&) = delete;
  TPack& operator=(const TPack&) = delete;

  // Capacity += N, keeping the text.
  void Grow(int32_t N);
  TPackSection& Sections(int32_t Index);

  const char* Buffer() const;  // the packet text as a C string
  int32_t Length() const { return FLength; }
  int32_t Capacity() const { return FCapacity; }
  int32_t SectionCount() const { return FSectionCount; }
  bool OwnsBuffer() const { return FOwnsBuffer; }
  static constexpr int32_t SectionCapacity = 4;

 private:
  friend class TPackSection;
  bool FOwnsBuffer;
  std::unique_ptr<char[]> FBuffer;
  int32_t FCapacity = 0;
  int32_t FLength = 0;
  int32_t FSectionCount = 0;
  std::vector<std::unique_ptr<TPackSection>> FSections;
};

class TPackEx : public TPack {
 public:
  explicit TPackEx(bool OwnsBuffer = true);

  void SetSectionIndex(int32_t Index);  // 0 to 3
  int32_t SectionIndex() const { return FSectionIndex; }
  void BeginSection(int32_t ColCount, int32_t RowCount);
  void AddField(const std::string& Name);
  void AddValue(const std::string& Value);

 private:
  int32_t FSectionIndex = 0;
};

// One item of a parsed packet: points into the reader's bytes and is valid
// while the reader lives and its bytes are unchanged.
class TField {
 public:
  explicit TField(const char* AText) : Text(AText) {}

  std::string AsString() const { return Text; }
  // 0 for text that is no decimal number ("." is the decimal point).
  double AsFloat() const;
  // Nearest integer, halves to the even neighbour; clamped to 32 bits.
  int32_t AsInteger() const;

  const char* Text;
};

class TUnpack;

// One parsed table with its row cursor.
class TUnpackSection {
 public:
  explicit TUnpackSection(TUnpack* AOwner) : Owner(AOwner) {}

  void Clear();
  void First();
  void Next();
  bool Eof() const { return FEof; }
  bool Bof() const { return FBof; }
  const TField& FieldByIndex(int32_t Index) const;
  // Exact, case-sensitive match on the column names.
  const TField& FieldByName(const std::string& Name) const;
  void FieldName(int32_t Index, std::string& Name) const;
  std::string FieldName(int32_t Index) const;

  TUnpack* Owner;
  int32_t ColCount = 0, RowCount = 0;
  std::vector<TField> Items;  // column names, then the values row by row
  int32_t RowStart = 0;

 private:
  friend class TUnpack;
  void CheckIndex(int32_t Index) const;
  bool FEof = true, FBof = true;
};

class TUnpack {
 public:
  explicit TUnpack(bool CopyData);
  virtual ~TUnpack();
  TUnpack(const TUnpack&) = delete;
  TUnpack& operator=(const TUnpack&) = delete;

  // Parses Len bytes. With CopyData clear the bytes are parsed in place and
  // their separators overwritten; the caller keeps them alive and writable.
  void Unpack(void* Data, int32_t Len);
  // Const bytes are always parsed from a private copy.
  void Unpack(const void* Data, int32_t Len);
  void Unpack(const std::string& Packet) { Unpack(Packet.data(), static_cast<int32_t>(Packet.size())); }

  TUnpackSection& Sections(int32_t Index);
  const TUnpackSection& Sections(int32_t Index) const;
  int32_t SectionCount() const { return FSectionCount; }
  int32_t SectionCapacity() const { return static_cast<int32_t>(FSections.size()); }
  bool CopyData() const { return FCopyData; }

 private:
  void Parse(char* data, int32_t len);
  void ClearAll();
  bool FCopyData;
  std::vector<char> FCopy;
  int32_t FSectionCount = 0;
  std::vector<std::unique_ptr<TUnpackSection>> FSections;
};

class TUnPackEx : public TUnpack {
 public:
  explicit TUnPackEx(bool CopyData = true);

  void SetSectionIndex(int32_t Index);  // 0 to SectionCount - 1
  int32_t SectionIndex() const { return FSectionIndex; }
  int32_t ColCount() const { return Current().ColCount; }
  int32_t RowCount() const { return Current().RowCount; }
  void First() { Current().First(); }
  void Next() { Current().Next(); }
  bool Eof() const { return Current().Eof(); }
  const TField& FieldByName(const std::string& Name) const { return Current().FieldByName(Name); }
  const TField& FieldByIndex(int32_t Index) const { return Current().FieldByIndex(Index); }
  void FieldName(int32_t Index, std::string& Name) const { Current().FieldName(Index, Name); }
  std::string FieldName(int32_t Index) const { return Current().FieldName(Index); }

 private:
  TUnpackSection& Current() { return Sections(FSectionIndex); }
  const TUnpackSection& Current() const { return Sections(FSectionIndex); }
  int32_t FSectionIndex = 0;
};

}  // namespace Packetx

using Packetx::TPack;
using Packetx::TPackEx;
using Packetx::TPackSection;
using Packetx::TUnpack;
using Packetx::TUnPackEx;
using Packetx::TUnpackSection;
