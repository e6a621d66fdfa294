// Free functions the controls of the pack share: focus navigation,
// validation, tolerant float comparisons and display formatting. Texts are
// GBK bytes.
#pragma once

#include <string>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

// --- Focus navigation --------------------------------------------------------

// The first frame among the control and its parents, or none.
TFrame* FindParentFrame(const TControl* control);
// True when container is the control itself or one of its parents.
bool IsControlInside(const TControl* container, const TControl* control);
// The control after (or before) start in the tab order of control's parent
// form that can take the focus (and has a tab stop when tabStopsOnly). The
// walk wraps around and ends at start, which is the answer when nothing else
// qualifies; a start outside the tab order begins the walk at the first (or
// last) control. None without a parent form or with an empty tab order.
TWinControl* FindNextTabControl(const TControl* control, const TWinControl* start, bool forward,
                                bool tabStopsOnly);
// Focuses what FindNextTabControl finds; nothing when it finds none.
void SelectNextTabControl(const TControl* control, const TWinControl* start, bool forward,
                          bool tabStopsOnly);

// --- Validation ----------------------------------------------------------------

// False when the control is one of the pack's and its validation fails.
bool ValidateControl(TControl* control);
// Empty, or the message naming the last SQL word found in the text.
std::string CheckSqlWords(const std::string& text);
// True, with its message, when the text holds a single quote.
bool CheckSingleQuote(const std::string& text, std::string& message);
// True, with its message, when the trimmed text starts with + - = or @.
bool CheckLeadingSign(const std::string& text, std::string& message);
// True when the environment variable KX_SHOW_VALID_COUNT is "1".
bool ShowValidCountEnabled();

// --- Tolerant comparisons ------------------------------------------------------
// The tolerance follows the first operand: 1e-5 above 10, else 1e-9.

bool FloatEquals(long double a, long double b);
bool FloatGreater(long double a, long double b);
bool FloatLess(long double a, long double b);
bool FloatGreaterOrEqual(long double a, long double b);
bool FloatLessOrEqual(long double a, long double b);
long double MaxFloat(long double a, long double b);

// --- Formatting ------------------------------------------------------------------

std::string RemoveCommas(const std::string& text);
// Field number index (from 0) of the text split at separator; the second
// byte of a double-byte character never splits. Empty when there is none.
std::string ExtractField(const std::string& text, int index, char separator);
// "1234567" gives "1,234,567".
std::string InsertThousandSeparators(const std::string& digits);
// Grouped with two (or three) decimals: -1234.5 gives "-1,234.50".
std::string FormatAmountGrouped(bool threeDecimals, double value);
// The integer part grouped: -1234.5 gives "-1,234".
std::string FormatIntegerGrouped(double value);
// Grouped with up to decimals decimals, trailing zeros dropped.
std::string FormatFloatGrouped(int decimals, double value);
// Grouped with two (or three) decimals, by the "#,##0.00" mask.
std::string FormatAmountText(bool threeDecimals, double value);
// The number in Chinese capital numerals ("10050" gives 壹万零伍拾); text
// that does not parse counts as 0; magnitudes above 9.9999e12 come back as
// grouped digits with two decimals.
std::string NumberToChineseWords(const std::string& text);

// Extent of the text in the font on the screen, plus 5 pixels each way.
SIZE MeasureText(const TFont& font, const std::string& text);
// The widest ExtractField(item, index, separator) + " " of the items, in pixels.
int MaxFieldTextWidth(const TFont& font, const TStrings& items, int index, char separator);

// --- Host ------------------------------------------------------------------------

// Whether the host shows skinned message boxes, as its executable's export
// kxGetSkinValues answers; True when the executable cannot be loaded.
bool HostSkinEnabled();
