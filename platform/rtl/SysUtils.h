// Runtime library: the system's exception types and the text and number
// helpers every unit uses. Texts are std::string holding GBK bytes.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// The system's exception type: every failure the system raises carries a
// message text (GBK bytes).
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  void SetMessage(std::string message) { FMessage = std::move(message); }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

// A text that is not a number of the asked kind.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// The silent exception: cancels an operation without a message to the user.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
  using Exception::Exception;
};

// Raises EAbort.
[[noreturn]] void Abort();

// --- Text -----------------------------------------------------------------

// Removes leading and trailing bytes 0..32 (blanks and control characters).
std::string Trim(const std::string& s);
std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
// The parts between the separator bytes, empty ones included: at least one
// part, n + 1 for n separators. A separator never splits a double-byte
// character (GBK lead byte and the byte after it).
std::vector<std::string> SplitText(const std::string& Text, char Separator);
// ASCII-only case mapping that leaves double-byte characters untouched.
std::string UpperCase(const std::string& s);
std::string LowerCase(const std::string& s);
bool SameText(const std::string& a, const std::string& b);
// Byte-wise (unsigned) comparison: <0, 0, >0.
int CompareStr(const std::string& a, const std::string& b);
// As CompareStr with ASCII letters folded to upper case.
int CompareText(const std::string& a, const std::string& b);
// 'text' with every ' doubled.
std::string QuotedStr(const std::string& s);
// Replaces every occurrence (or the first one) of from by to.
std::string StringReplace(const std::string& s, const std::string& from, const std::string& to,
                          bool replaceAll = true);
// printf-style formatting into a std::string.
std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// --- Numbers ----------------------------------------------------------------
// Parsing is strict: optional blanks around an optional sign and digits; for
// floats "." is the decimal point whatever the locale, an exponent is allowed,
// and inf, nan and hex forms are refused.

std::string IntToStr(int64_t value);
int StrToInt(const std::string& s);  // EConvertError "'x' is not a valid integer value"
int StrToIntDef(const std::string& s, int def);
bool TryStrToInt(const std::string& s, int& value);
int64_t StrToInt64(const std::string& s);
int64_t StrToInt64Def(const std::string& s, int64_t def);
bool TryStrToInt64(const std::string& s, int64_t& value);
double StrToFloat(const std::string& s);  // EConvertError "'x' is not a valid floating point value"
double StrToFloatDef(const std::string& s, double def);
bool TryStrToFloat(const std::string& s, double& value);
// Shortest text with at most 15 significant digits; exponent form ("1E-6",
// "1.23456789012346E17") for very small or large magnitudes; "0" for zero.
std::string FloatToStr(double value);
// Masks of the form "0", "0.00", "#,##0.00", "0.###", "0.00E+00".
std::string FormatFloat(const std::string& mask, double value);

// --- Files and paths (POSIX paths, "/" as delimiter) -------------------------

std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);
std::string ExtractFilePath(const std::string& path);  // with the trailing "/"
std::string ExtractFileName(const std::string& path);
std::string ExtractFileExt(const std::string& path);   // with the ".", or empty
// Replaces the extension (ext with its "."); appends it when there is none.
std::string ChangeFileExt(const std::string& path, const std::string& ext);
bool FileExists(const std::string& path);
bool DirectoryExists(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool ForceDirectories(const std::string& path);
