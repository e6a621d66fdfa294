#include "controls/KxCtrls.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "controls/KxValidation.h"
#include "controls/Kxutils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

constexpr char kCtrlC = 3, kCtrlV = 22, kCtrlX = 24, kEnter = 13, kEsc = 27;
constexpr TColor RGBColor(int red, int green, int blue) { return red | (green << 8) | (blue << 16); }
constexpr TColor kPanelColor = RGBColor(192, 220, 192);  // pale green
constexpr TColor kPanelFontColor = RGBColor(128, 0, 0);

bool HasSign(const std::string& text) { return text.find_first_of("+-") != std::string::npos; }
bool IsSign(char c) { return c == '+' || c == '-'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSingleSign(const std::string& text) { return text.size() == 1 && IsSign(text[0]); }

int DecimalsOf(const std::string& text) {
  const size_t point = text.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// The decimals the kind allows; the amount kinds fix them.
int AllowedDecimals(TKxEditKind kind, int numericPrec) {
  if (kind == TKxEditKind::heCurrency) return 2;
  if (kind == TKxEditKind::heExpandCurrency) return 3;
  return numericPrec;
}

// "1.500" gives "1.5", "2.000" gives "2".
std::string DropTrailingZeros(std::string text) {
  if (text.find('.') == std::string::npos) return text;
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

// Parsed texts that do not parse compare as two different values.
long double ValueOrSentinel(const std::string& text, long double sentinel) {
  double value = 0;
  return TryStrToFloat(RemoveCommas(text), value) ? value : sentinel;
}

}  // namespace

const char* KindName(TKxEditKind kind) {
  static const char* const names[] = {"金额", "扩展金额", "整数", "实数", "字符串", "日期", "时间"};
  return names[static_cast<int>(kind)];
}

bool IsNumericKind(TKxEditKind kind) {
  return kind == TKxEditKind::heCurrency || kind == TKxEditKind::heExpandCurrency ||
         kind == TKxEditKind::heInteger || kind == TKxEditKind::heNumeric;
}

TDateTime IntToDate(int64_t n) {
  const std::string s = Format("%08lld", static_cast<long long>(n));
  return EncodeDate(StrToInt(s.substr(0, 4)), StrToInt(s.substr(4, 2)), StrToInt(s.substr(6, 2)));
}

TDateTime IntToTime(int64_t n) {
  const std::string s = FormatFloat("000000", static_cast<double>(n));
  return EncodeTime(StrToInt(s.substr(0, 2)), StrToInt(s.substr(2, 2)), StrToInt(s.substr(4, 2)), 0);
}

void FocusQuietly(TWinControl* control) {
  try {
    if (control) control->SetFocus();
  } catch (...) {
  }
}

namespace {

int TabPosition(const std::vector<TWinControl*>& order, const TWinControl* control) {
  const auto it = std::find(order.begin(), order.end(), control);
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

}  // namespace

bool ValidateControlsBefore(TWinControl* walker, const TWalkRules& rules) {
  const TCustomForm* form = GetParentForm(walker);
  if (!form) return true;
  std::vector<TWinControl*> order;
  form->GetTabOrderList(order);
  const int own = TabPosition(order, walker);
  TWinControl* first = FindNextTabControl(walker, nullptr, true, false);
  TWinControl* c = first;
  for (size_t steps = 0; c && c != walker && steps <= order.size(); ++steps) {
    if (rules.AtOwnPosition != TAtOwnPosition::Ignore && TabPosition(order, c) >= own) {
      if (rules.AtOwnPosition == TAtOwnPosition::EndWalk) return true;
      FocusQuietly(c);
      return false;
    }
    const bool passedOver = rules.Frame && !IsControlInside(rules.Frame, c);
    if (!passedOver && !ValidateControl(c)) return false;
    c = FindNextTabControl(walker, c, true, false);
    if (c == first) break;
  }
  return true;
}

const TFrame* FrameRule(const TControl* control, TKxEditMode mode) {
  return mode == TKxEditMode::emValidFrame ? FindParentFrame(control) : nullptr;
}

// --- Construction and properties ----------------------------------------------

TCustomKxEdit::TCustomKxEdit(TComponent* owner) : TCustomEdit(owner) {
  SetKind(TKxEditKind::heString);
  Caption = KindName(TKxEditKind::heString);
  BigNumberPanel = new TUnitPanel(this);
  BigNumberPanel->SetParent(this);
  BigNumberPanel->SetColor(kPanelColor);
  BigNumberPanel->Font().SetColor(kPanelFontColor);
  BigNumberPanel->Font().SetStyle(Font().Style());
  BigNumberPanel->BevelWidth = 1;
  BigNumberPanel->BevelInner = TPanelBevel::bvNone;
  BigNumberPanel->BevelOuter = TPanelBevel::bvNone;
  BigNumberPanel->SetParentCtl3D(false);
  BigNumberPanel->SetVisible(false);
  BigNumberPanel->OnClick = [this](TObject* sender) { PanelClick(sender); };
  ShowValidCount = ShowValidCountEnabled();
}

TCustomKxEdit::~TCustomKxEdit() = default;

void TCustomKxEdit::SetKind(TKxEditKind kind) {
  if (kind == FKind) return;
  FKind = kind;
  FMin = 0;
  FMax = 1e9;
  FMinAllow = FMaxAllow = true;
  if (kind != TKxEditKind::heNumeric) FNumericPrec = 0;
  SetMaxLength(0);
  PasswordChar = 0;
  if (Caption.empty()) Caption = std::string("输入") + KindName(kind);
  if (kind == TKxEditKind::heDate) SetMaxLength(8);
  if (kind == TKxEditKind::heTime) SetMaxLength(6);
  ResetInput();
}

long double TCustomKxEdit::ToKindPrecision(long double value) const {
  switch (FKind) {
    case TKxEditKind::heCurrency: return StrToFloat(Format("%.2f", static_cast<double>(value)));
    case TKxEditKind::heExpandCurrency: return StrToFloat(Format("%.3f", static_cast<double>(value)));
    case TKxEditKind::heNumeric:
      return StrToFloat(Format("%.*f", std::max(FNumericPrec, 0), static_cast<double>(value)));
    default: return std::round(value);
  }
}

void TCustomKxEdit::SetMin(long double value) {
  if (FKind == TKxEditKind::heString) return;
  const long double v = ToKindPrecision(value);
  FMin = FloatLessOrEqual(v, FMax) ? v : FMax;
}

void TCustomKxEdit::SetMax(long double value) {
  if (FKind == TKxEditKind::heString) return;
  const long double v = ToKindPrecision(value);
  FMax = FloatGreaterOrEqual(v, FMin) ? v : FMin;
}

void TCustomKxEdit::SetMinAllow(bool value) {
  if (FKind != TKxEditKind::heString) FMinAllow = value;
}

void TCustomKxEdit::SetMaxAllow(bool value) {
  if (FKind != TKxEditKind::heString) FMaxAllow = value;
}

void TCustomKxEdit::SetNumericPrec(int value) {
  if (FKind != TKxEditKind::heNumeric) return;
  if (MaxLength() <= 0 || value <= MaxLength() - 2) FNumericPrec = value;
}

void TCustomKxEdit::SetMinLength(int value) {
  if (value >= 0) FMinLength = value;
  if (MaxLength() != 0 && MaxLength() < FMinLength) FMinLength = MaxLength();
}

void TCustomKxEdit::SetZEditMode(TKxEditMode mode) {
  if (mode == TKxEditMode::emNormal) SavedText = Text();
  FZEditMode = mode;
}

// --- Value -------------------------------------------------------------------

long double TCustomKxEdit::GetValue() const {
  const std::string text = RemoveCommas(Text());
  if (FKind == TKxEditKind::heInteger || FKind == TKxEditKind::heDate || FKind == TKxEditKind::heTime)
    return static_cast<long double>(StrToInt64Def(text, 0));
  return StrToFloatDef(text, 0);
}

void TCustomKxEdit::SetValue(long double x) {
  if (FKind == TKxEditKind::heString) {
    SetDisplayText(FloatToStr(static_cast<double>(x)));
    return;
  }
  if (FKind == TKxEditKind::heInteger) {
    SetDisplayText(IntToStr(static_cast<int64_t>(std::llround(x))));
    return;
  }
  if (FKind == TKxEditKind::heCurrency || FKind == TKxEditKind::heExpandCurrency)
    FNumericPrec = AllowedDecimals(FKind, FNumericPrec);
  const std::string mask = FNumericPrec > 0 ? "0." + std::string(static_cast<size_t>(FNumericPrec), '0') : "0.0";
  SetDisplayText(DropTrailingZeros(FormatFloat(mask, static_cast<double>(x))));
}

void TCustomKxEdit::SetDisplayText(const std::string& s) {
  SetText(s);
  if (!CommaUsed) return;
  const double value = static_cast<double>(GetValue());
  switch (FKind) {
    case TKxEditKind::heCurrency: SetText(FormatAmountGrouped(false, value)); break;
    case TKxEditKind::heExpandCurrency: SetText(FormatAmountGrouped(true, value)); break;
    case TKxEditKind::heInteger: SetText(FormatIntegerGrouped(value)); break;
    case TKxEditKind::heNumeric: SetText(FormatFloatGrouped(FNumericPrec, value)); break;
    default: break;
  }
}

bool TCustomKxEdit::TextChangedSinceCheck() const {
  if (Text() == SavedText) return false;
  if (FKind == TKxEditKind::heString) return true;
  return ValueOrSentinel(Text(), -1e308L) != ValueOrSentinel(SavedText, -2e308L);
}

TValidatedValue TCustomKxEdit::Validation() {
  return {*this, FZEditMode, OnValidate, ShowValidCount, SavedText, ValueValid, ValidateCount};
}

void TCustomKxEdit::ResetInput() {
  ForgetValidation(Validation(), [this] { SetText(SavedText); });
}

void TCustomKxEdit::Clear() {
  ResetInput();
  TCustomEdit::Clear();
}

// --- Keys ----------------------------------------------------------------------

std::string TCustomKxEdit::TextWithKey(char key) const {
  const std::string& text = Text();
  const size_t start = static_cast<size_t>(SelStart());
  const size_t end = std::min(text.size(), start + static_cast<size_t>(SelLength()));
  return text.substr(0, start) + key + text.substr(end);
}

// The checks every numeric kind shares; false refuses the key.
bool TCustomKxEdit::FilterNumericKey(char& key) {
  if (static_cast<unsigned char>(key) == 0xA1) key = '.';
  const std::string& text = Text();
  const std::string selected = SelText();
  const bool atStart = SelStart() == 0;
  if (key == '.' && text.find('.') != std::string::npos) return false;
  // Nothing is typed in front of a sign; control keys (Enter, Esc,
  // Backspace, the clipboard chords) are no typing.
  const bool control = static_cast<unsigned char>(key) < 0x20;
  if (!control && !IsSign(key) && HasSign(text) && atStart && !HasSign(selected)) return false;
  if (IsSign(key) && (!atStart || (HasSign(text) && !HasSign(selected)))) return false;
  const bool allowed = key == VK_BACK || key == kEnter || key == kEsc || IsSign(key) || key == '.' ||
                       IsDigit(key) || key == kCtrlC || key == kCtrlV || key == kCtrlX ||
                       (CommaUsed && key == ',');
  return allowed;
}

bool TCustomKxEdit::FilterIntegerKey(char key) const {
  if (key == '.') return false;
  if (!IsDigit(key) && !(IsSign(key) && !RemoveCommas(Text()).empty())) return true;
  const std::string value = RemoveCommas(TextWithKey(key));
  int64_t parsed = 0;
  return IsSingleSign(value) || TryStrToInt64(value, parsed);
}

bool TCustomKxEdit::FilterDecimalKey(char key) {
  if (IsSign(key) && RemoveCommas(Text()).empty()) return true;
  if (key == VK_BACK || key == kEnter || key == kEsc || key == ',' || key == kCtrlC || key == kCtrlV ||
      key == kCtrlX)
    return true;
  const std::string wouldBe = TextWithKey(key);
  if (IsSingleSign(wouldBe)) return true;
  if (FKind != TKxEditKind::heNumeric) FNumericPrec = AllowedDecimals(FKind, FNumericPrec);
  if (DecimalsOf(wouldBe) > FNumericPrec) return false;
  double parsed = 0;
  return TryStrToFloat(RemoveCommas(wouldBe), parsed);
}

void TCustomKxEdit::KeyPress(char& key) {
  if (IsNumericKind(FKind)) {
    const bool accepted = FilterNumericKey(key) &&
                          (FKind == TKxEditKind::heInteger ? FilterIntegerKey(key) : FilterDecimalKey(key));
    if (!accepted) {
      key = 0;
      return;
    }
  }
  TCustomEdit::KeyPress(key);
  if (key == kEnter && FZEditMode != TKxEditMode::emNormal) {
    SelectNextTabControl(this, this, true, true);
    key = 0;
  } else if (key == kEsc && FZEditMode == TKxEditMode::emNormal) {
    SetText(SavedText);
  }
}

void TCustomKxEdit::StepValue(bool up) {
  if (!ReadOnly) {
    const long double v = GetValue() + (up ? DifferUnit : -DifferUnit);
    if (up)
      SetValue(FloatLessOrEqual(v, FMax) ? v : FMax);
    else
      SetValue(FloatGreaterOrEqual(v, FMin) ? v : FMin);
  }
  SetSelStart(static_cast<int>(Text().size()));
}

void TCustomKxEdit::KeyDown(WORD& key, TShiftState shift) {
  if (OnPreKeyDown) {
    OnPreKeyDown(key, shift);
    if (key == 0) return;
  }
  switch (key) {
    case VK_UP:
    case VK_DOWN:
      SelectNextTabControl(this, this, key == VK_DOWN, true);
      key = 0;
      return;
    case VK_LEFT:
    case VK_RIGHT:
      // Without stepping the edit box moves its caret; the form never sees them.
      if (DifferUnit > 0 && IsNumericKind(FKind)) {
        StepValue(key == VK_RIGHT);
        key = 0;
      }
      return;
    default:
      TCustomEdit::KeyDown(key, shift);
  }
}

// --- Focus -----------------------------------------------------------------------

// Validates the controls in front of the edit in the tab order; false when
// one of them failed (it has taken the focus) or another control got it.
bool TCustomKxEdit::ValidatePredecessors() {
  return ValidateControlsBefore(this, {FrameRule(this, FZEditMode), TAtOwnPosition::FocusItAndFail});
}

void TCustomKxEdit::AcceptEntry() {
  if (CommaUsed && IsNumericKind(FKind)) {
    SetText(RemoveCommas(Text()));
    SelectAll();
  }
  if (EnterColorUsed) SetColor(EnterColor);
  UpdateBigNumber();
  TCustomEdit::DoEnter();
}

void TCustomKxEdit::DoEnter() {
  if (FZEditMode == TKxEditMode::emNormal) {
    TCustomEdit::DoEnter();
    return;
  }
  if (ValidatePredecessors()) AcceptEntry();
}

void TCustomKxEdit::DoExit() {
  HideBigNumber();
  if (FZEditMode == TKxEditMode::emNormal) {
    if (!ValidateControl(this)) Abort();
  } else if (FZEditMode == TKxEditMode::emKX && ShowValidCount) {
    Invalidate();
  }
  if (EnterColorUsed) SetColor(ExitColor);
  TCustomEdit::DoExit();
}

// --- Mouse ---------------------------------------------------------------------

void TCustomKxEdit::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) FLeftDown = true;
  TCustomEdit::MouseDown(button, shift, x, y);
}

void TCustomKxEdit::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft) FLeftDown = false;
  TCustomEdit::MouseUp(button, shift, x, y);
}

// A press whose release was lost is ended here.
void TCustomKxEdit::MouseMove(TShiftState shift, int x, int y) {
  TCustomEdit::MouseMove(shift, x, y);
  if (FLeftDown && !(shift & ssLeft) && HandleAllocated()) {
    FLeftDown = false;
    PostMessage(Handle(), WM_LBUTTONUP, 0, MakeLParam(x, y));
  }
}
