// The pack's validated input controls and their common ground. Texts are
// GBK bytes; every refusal the user must see goes through ShowPromptBox.
#pragma once

#include <functional>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"

struct TValidatedValue;

// The validation a control of the pack runs before its content is used.
class TKxInputCheck {
 public:
  virtual ~TKxInputCheck() = default;
  // False when the content breaks the control's rules; the control has
  // then told the user and usually taken the focus.
  virtual bool CheckInput() = 0;
};

// An abstract windowed control whose validation ValidateControl runs.
class TBcWinControl : public TWinControl, public TKxInputCheck {
 public:
  explicit TBcWinControl(TComponent* owner) : TWinControl(owner) {}
};

// The first four kinds are numeric.
enum class TKxEditKind { heCurrency, heExpandCurrency, heInteger, heNumeric, heString, heDate, heTime };
// emKX: Enter moves on; validated when a later control is entered.
// emNormal: validated on exit, keeps the focus while invalid; Esc restores.
// emValidFrame: as emKX, entry validates only the controls of its frame.
enum class TKxEditMode { emKX, emNormal, emValidFrame };
enum class TBigNumPos { poLeft, poRight, poUp, poDown };

using TCheckInputEvent = std::function<void(TObject* sender, bool& valid)>;
// Raised before an item of a list is drawn, so the form can set the canvas
// colours of that item.
using TMeasureColorEvent = std::function<void(TWinControl* control, int index, TOwnerDrawState state)>;
// How a code-table list orders its items.
enum class TSortType { stNone, stValueText, stName, stCustom };
// Runs before any key-down handling; a key set to 0 stops it.
using TPreKeyDownEvent = std::function<void(WORD& key, TShiftState shift)>;

// "金额", "扩展金额", "整数", "实数", "字符串", "日期", "时间".
const char* KindName(TKxEditKind kind);
bool IsNumericKind(TKxEditKind kind);

// The floating panel beside an edit that shows its number in Chinese
// capital numerals: a top-level tool window that never shows a hint.
class TUnitPanel : public TPanel {
 public:
  explicit TUnitPanel(TComponent* edit);
  void Dispatch(TMessage& message) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
};

// A single-line edit of one typed value: filters keys by kind, moves the
// focus with Enter and the Up and Down arrows, steps numbers with Left and
// Right, and validates as its mode says.
class TCustomKxEdit : public TCustomEdit, public TKxInputCheck {
 public:
  explicit TCustomKxEdit(TComponent* owner);
  ~TCustomKxEdit() override;

  // The value's name, in front of every message.
  std::string Caption;
  bool AllowEmpty = true;
  bool AllowSQLWord = true;
  bool EnterColorUsed = false;
  // Numeric kinds: "," may be typed and the value is shown grouped.
  bool CommaUsed = false;
  TColor EnterColor = clWindow;
  TColor ExitColor = clWindow;
  // The text at the last successful validation.
  std::string SavedText;
  TCheckInputEvent OnValidate;
  bool ValueValid = false;
  // Step of the Left and Right arrows in numeric kinds; 0: no stepping.
  double DifferUnit = 0;
  TPreKeyDownEvent OnPreKeyDown;
  bool ShowBigNumber = false;
  int ValidateCount = 0;
  bool ShowValidCount = false;
  TBigNumPos BigNumPos = TBigNumPos::poDown;
  // Written behind a bound in range messages.
  std::string UnitCaption;
  // Owned by the edit; hidden until UpdateBigNumber shows it.
  TUnitPanel* BigNumberPanel = nullptr;
  // Where the validation counter is painted.
  TCanvas OverlayCanvas;

  // Changing the kind resets the range, precision, length and saved text.
  TKxEditKind Kind() const { return FKind; }
  void SetKind(TKxEditKind kind);
  // Bounds, brought to the kind's precision; Min never above Max.
  long double Min() const { return FMin; }
  void SetMin(long double value);
  long double Max() const { return FMax; }
  void SetMax(long double value);
  bool MinAllow() const { return FMinAllow; }
  void SetMinAllow(bool value);
  bool MaxAllow() const { return FMaxAllow; }
  void SetMaxAllow(bool value);
  // Decimals of heNumeric; kept to at most MaxLength - 2.
  int NumericPrec() const { return FNumericPrec; }
  void SetNumericPrec(int value);
  int MinLength() const { return FMinLength; }
  void SetMinLength(int value);
  TKxEditMode ZEditMode() const { return FZEditMode; }
  void SetZEditMode(TKxEditMode mode);

  // The text without commas as a number; 0 when it does not parse.
  long double GetValue() const;
  // Shows x at the kind's precision without trailing zeros.
  void SetValue(long double x);
  // Text := s, regrouped when CommaUsed.
  void SetDisplayText(const std::string& s);
  // False when the text still equals SavedText, in value for numeric kinds.
  bool TextChangedSinceCheck() const;
  // Drops the validation state so the next CheckInput checks again.
  virtual void ResetInput();
  void Clear() override;

  // Validates the text for its kind; shows one prompt for the first rule
  // that fails and takes the focus back.
  bool CheckInput() override;

  // Shows the typed number in numerals beside the edit when ShowBigNumber
  // is set and the kind is numeric; hides it for an empty text.
  void UpdateBigNumber();
  void PanelClick(TObject* sender);
  void Dispatch(TMessage& message) override;

 protected:
  void KeyUp(WORD& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void KeyDown(WORD& key, TShiftState shift) override;
  void DoEnter() override;
  void DoExit() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

 private:
  TValidatedValue Validation();
  void HideBigNumber();
  bool AcceptsPaste(const std::string& clip, std::string& pasted) const;
  void PasteNumber();
  long double ToKindPrecision(long double value) const;
  bool FilterNumericKey(char& key);
  bool FilterIntegerKey(char key) const;
  bool FilterDecimalKey(char key);
  std::string TextWithKey(char key) const;
  void StepValue(bool up);
  bool ValidatePredecessors();
  void AcceptEntry();
  void Prompt(const std::string& message) const;
  bool CheckRules();
  bool CheckKind();
  void PromptUnreadable() const;
  std::string RangeMessage(bool aboveMax, const std::string& boundText) const;
  enum class TRangeVerdict { AtAllowedBound, Inside, Outside };
  TRangeVerdict CheckRange(long double value, bool tolerant, const std::string& minText, const std::string& maxText);
  bool CheckDecimals(int allowed, const std::string& message);
  bool CheckAmount(int decimals, const char* precisionMessage);
  bool CheckClockValue(TDateTime (*decode)(int64_t));
  bool CheckCurrency();
  bool CheckExpandCurrency();
  bool CheckInteger();
  bool CheckNumeric();
  bool CheckDate();
  bool CheckTime();

  TKxEditKind FKind = TKxEditKind::heCurrency;
  long double FMin = 0;
  long double FMax = 1e9;
  bool FMinAllow = true;
  bool FMaxAllow = true;
  int FNumericPrec = 0;
  int FMinLength = 0;
  TKxEditMode FZEditMode = TKxEditMode::emKX;
  bool FLeftDown = false;
};

class TKxEdit : public TCustomKxEdit {
 public:
  using TCustomKxEdit::TCustomKxEdit;
};

// Draws text as a label at the right of the control, in the colour of its
// nesting level, when KX_SHOW_VALID_COUNT is "1". rightInset moves it left,
// clear of a drop button (the check combo passes kCheckComboButtonInset).
void PaintValidCount(TWinControl* control, TCanvas& canvas, const std::string& text, int rightInset = 0);
constexpr int kCheckComboButtonInset = 19;
// A pastel colour that turns once round the hue circle every six levels of
// parents below the form.
TColor LevelColor(const TControl* control);
// RGB to hue, saturation and lightness, all 0..1, and back.
void ColorToHueSatLum(TColor color, double& hue, double& saturation, double& lightness);
TColor HueSatLumToColor(double hue, double saturation, double lightness);

// yyyymmdd and hhmmss as dates and times; EConvertError when impossible.
TDateTime IntToDate(int64_t n);
TDateTime IntToTime(int64_t n);
// Gives the control the focus; an error is swallowed.
void FocusQuietly(TWinControl* control);

// What the walk over the controls in front of an entered control does when
// it meets one at or after the walker's own tab position (the walker was
// entered from behind).
enum class TAtOwnPosition { Ignore, FocusItAndFail, EndWalk };
struct TWalkRules {
  // Controls outside this frame are passed over; none: no frame rule.
  const TFrame* Frame = nullptr;
  TAtOwnPosition AtOwnPosition = TAtOwnPosition::Ignore;
};
// Runs ValidateControl on the controls of the parent form's tab order from
// the first that can take the focus up to the walker; false at the first
// invalid one, which has told the user and taken the focus.
bool ValidateControlsBefore(TWinControl* walker, const TWalkRules& rules);
// The frame whose controls alone an entry in this mode validates.
const TFrame* FrameRule(const TControl* control, TKxEditMode mode);
