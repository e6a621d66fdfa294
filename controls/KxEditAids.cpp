// Display aids of TCustomKxEdit: the numerals panel, the paste filter and the
// painted validation counter.
#include <algorithm>
#include <cmath>

#include "controls/KxCtrls.h"
#include "controls/Kxutils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace {

// Red takes the lowest byte and blue the third, so RGBColor(255, 0, 0) is 0x0000FF. The arguments
// must lie in 0 to 255, or one channel spills into the next.
constexpr TColor RGBColor(int red, int green, int blue) { return red | (green << 8) | (blue << 16); }

bool HasSign(const std::string& text) { return text.find_first_of("+-") != std::string::npos; }
bool IsEmptyOrSign(const std::string& text) { return text.empty() || (text.size() == 1 && HasSign(text)); }

// Counts whatever follows the first point: "12.345" gives 3, while "12." and "12" both give 0.
int DecimalsOf(const std::string& text) {
  const size_t point = text.find('.');
  return point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// Gives one colour channel for the hue position t, ramping between the low value p and the high
// value q. The callers pass the hue shifted by a third either way, so t is first wrapped by one
// turn: -0.25 becomes 0.75.
double HueComponent(double p, double q, double t) {
  if (t < 0) t += 1;
  else if (t > 1) t -= 1;
  if (6 * t < 1) return p + (q - p) * 6 * t;
  if (2 * t < 1) return q;
  if (3 * t < 2) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

int ToByte(double component) { return static_cast<int>(std::lround(component * 255)); }

}  // namespace

// --- TUnitPanel ------------------------------------------------------------------

TUnitPanel::TUnitPanel(TComponent* edit) : TPanel(edit) { SetTabStop(false); }

// Replaces the base's class style instead of adding to it. CS_SAVEBITS lets Windows keep the
// pixels under the panel and put them back when it hides.
void TUnitPanel::CreateParams(TCreateParams& params) {
  TPanel::CreateParams(params);
  params.ClassStyle = CS_SAVEBITS;
  params.Style |= WS_BORDER;  // the single border
}

// The window must exist before its parent can be removed. Without a parent its bounds are screen
// coordinates, which is what UpdateBigNumber calculates.
void TUnitPanel::CreateWnd() {
  TPanel::CreateWnd();
  ::SetParent(Handle(), nullptr);  // floats above the form
  DefWindowProc(Handle(), WM_SETFOCUS, 0, 0);
}

void TUnitPanel::Dispatch(TMessage& message) {
  // A non-zero result tells the framework not to show the hint.
  if (message.Msg == CM_HINTSHOW) {
    message.Result = 1;
    return;
  }
  TPanel::Dispatch(message);
}

// --- The numerals panel ------------------------------------------------------------

void TCustomKxEdit::HideBigNumber() {
  if (BigNumberPanel && BigNumberPanel->Visible()) BigNumberPanel->Hide();
}

void TCustomKxEdit::PanelClick(TObject*) { HideBigNumber(); }

// Rebuilds caption, size and place from the current text on each call, so the panel follows the
// edit without any state of its own. An empty text hides it, since there is no amount to spell
// out.
void TCustomKxEdit::UpdateBigNumber() {
  if (!ShowBigNumber) {
    HideBigNumber();
    return;
  }
  if (!IsNumericKind(FKind) || !BigNumberPanel) return;
  if (Text().empty()) {
    HideBigNumber();
    return;
  }
  TUnitPanel& panel = *BigNumberPanel;
  panel.SetCaption(NumberToChineseWords(Trim(RemoveCommas(Text()))));
  const SIZE extent = MeasureText(Font(), panel.Caption());
  const int w = std::max<int>(extent.cx, Width());
  const int h = extent.cy;
  const POINT origin = ClientOrigin();
  // ClientOrigin is the inner corner of the edit in screen coordinates; taking off the border
  // gives the outer corner from which the four positions are measured.
  int x = origin.x - GetSystemMetrics(SM_CXBORDER) - 1;
  int y = origin.y - GetSystemMetrics(SM_CYBORDER);
  switch (BigNumPos) {
    case TBigNumPos::poLeft: x -= w; break;
    case TBigNumPos::poRight: x += Width(); break;
    case TBigNumPos::poUp: y -= h; break;
    case TBigNumPos::poDown:
      y += Height() - 1;
      // Past the right screen edge the panel lines up with the edit's right side instead. Past the
      // bottom it flips above: with y 1040, Height() 20, h 30 and a screen of 1080, y is 1059 here
      // and 1059 + 30 is too much, so y becomes 1009 and the panel ends at 1039.
      if (x + w > GetSystemMetrics(SM_CXSCREEN)) x += Width() - w - 1;
      if (y + h > GetSystemMetrics(SM_CYSCREEN)) y -= Height() + h;
      break;
  }
  HWND window = panel.Handle();
  // The window stays hidden while its extended style and bounds change, so it never flashes at the
  // old place. The tool-window style keeps it off the taskbar.
  ShowWindow(window, SW_HIDE);
  SetWindowLongPtr(window, GWL_EXSTYLE, GetWindowLongPtr(window, GWL_EXSTYLE) | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
  panel.SetBounds(x, y, w, h);
  panel.SetVisible(true);
  // Shown without activation, and the focus is then set to the edit, so that typing goes on there.
  ShowWindow(window, SW_SHOWNOACTIVATE);
  if (HandleAllocated()) ::SetFocus(Handle());
}

void TCustomKxEdit::KeyUp(WORD& key, TShiftState shift) {
  // At key release the typed character is already in Text(); at key press it would still be
  // missing from the panel.
  UpdateBigNumber();
  TCustomEdit::KeyUp(key, shift);
}

// --- Messages ------------------------------------------------------------------

void TCustomKxEdit::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_PASTE:
      if (IsNumericKind(FKind))
        PasteNumber();
      else
        TCustomEdit::Dispatch(message);
      return;
    case WM_KILLFOCUS:
      TCustomEdit::Dispatch(message);
      HideBigNumber();
      return;
    case WM_PAINT:
      TCustomEdit::Dispatch(message);
      // The counter goes on after the edit has painted itself, which would otherwise cover it.
      PaintValidCount(this, OverlayCanvas, IntToStr(ValidateCount));
      return;
    case CM_CANCELMODE: {
      const auto* sender = reinterpret_cast<const TControl*>(message.LParam);
      // LParam carries the control that was pressed. A press on the edit or on the panel itself
      // leaves the panel up; one elsewhere closes it.
      if (sender != this && sender != BigNumberPanel) HideBigNumber();
      TCustomEdit::Dispatch(message);
      return;
    }
    default:
      TCustomEdit::Dispatch(message);
  }
}

// --- Paste filter ------------------------------------------------------------------

// The text the paste would give, or false when the clipboard text would make
// a malformed number.
bool TCustomKxEdit::AcceptsPaste(const std::string& clip, std::string& pasted) const {
  const std::string& text = Text();
  const std::string selected = SelText();
  // Only a sign or point that survives the paste counts. With "-5" wholly selected, pasting "-7"
  // starts from zero signs and passes; without that allowance a negative number could not be
  // replaced by another.
  int signs = HasSign(text) && !HasSign(selected) ? 1 : 0;
  int dots = text.find('.') != std::string::npos && selected.find('.') == std::string::npos ? 1 : 0;
  for (char c : clip) {
    if (c == '+' || c == '-')
      ++signs;
    else if (c == '.')
      ++dots;
    else if (!(c >= '0' && c <= '9') && !(CommaUsed && c == ','))
      return false;
  }
  if (signs > 1 || dots > 1) return false;
  const size_t start = static_cast<size_t>(SelStart());
  pasted = text.substr(0, start) + clip + text.substr(start + selected.size());
  // One sign is allowed, but only in front: pasting "-5" behind "12" gives "12-5", which has a
  // single sign and is still refused.
  if (pasted.find_first_of("+-", 1) != std::string::npos) return false;
  const std::string value = RemoveCommas(pasted);
  // An empty text or a lone sign cannot be parsed but may be the start of a number, so it is
  // settled before the parsers see it.
  if (IsEmptyOrSign(value)) return FKind == TKxEditKind::heInteger || DecimalsOf(pasted) <= FNumericPrec;
  if (FKind == TKxEditKind::heInteger) {
    int64_t parsed = 0;
    // The parser also refuses a point and values beyond 64 bits.
    return TryStrToInt64(value, parsed);
  }
  double parsed = 0;
  return DecimalsOf(pasted) <= FNumericPrec && TryStrToFloat(value, parsed);
}

// Takes the whole clipboard text or nothing; a refused paste leaves text and selection as they
// were.
void TCustomKxEdit::PasteNumber() {
  if (ReadOnly) return;
  const int caret = SelStart();
  const std::string clip = GetClipboardText();
  if (clip.empty()) return;
  // AcceptsPaste reads the precision from this field, so the two currency kinds set theirs before
  // the call.
  if (FKind == TKxEditKind::heCurrency) FNumericPrec = 2;
  if (FKind == TKxEditKind::heExpandCurrency) FNumericPrec = 3;
  std::string pasted;
  if (!AcceptsPaste(clip, pasted)) return;
  // Cutting the number to the room left would paste another amount.
  if (MaxLength() > 0 && static_cast<int>(pasted.size()) > MaxLength()) return;
  SetText(pasted);
  // The caret lands behind the pasted part: a selection start of 2 and a clip of "345" give 5.
  SetSelStart(caret + static_cast<int>(clip.size()));
}

// --- Validation counter ------------------------------------------------------------

void PaintValidCount(TWinControl* control, TCanvas& canvas, const std::string& text, int rightInset) {
  if (!control || !ShowValidCountEnabled() || !control->HandleAllocated()) return;
  struct TDetach {
    TCanvas& canvas;
    // Detaches the caller's canvas on every way out, including an exception while drawing.
    ~TDetach() { canvas.AttachWindow(nullptr); }
  } detach{canvas};
  canvas.AttachWindow(control->Handle());
  canvas.Brush().Style = TBrushStyle::bsSolid;
  if (control->TabStop()) {
    canvas.Pen().Style = TPenStyle::psSolid;
    canvas.Brush().Color = LevelColor(control);
  } else {
    canvas.Pen().Style = TPenStyle::psDot;
    canvas.Brush().Color = clBtnShadow;
  }
  const SIZE extent = canvas.TextExtent(text);
  const int width = extent.cx + 4;
  const int height = extent.cy + 4;
  const int right = control->ClientWidth() - rightInset;
  const int left = right - width;
  const int top = (control->ClientHeight() - height) / 2;
  canvas.Rectangle(left, top, right, top + height);
  // The text is drawn twice, in white and then one pixel up and left in the font's own colour. A
  // solid brush would let the second pass wipe out the first.
  canvas.Brush().Style = TBrushStyle::bsClear;
  const TColor fontColor = canvas.Font().Color();
  canvas.Font().SetColor(clWhite);
  canvas.TextOut(left + 2, top + 2, text);
  canvas.Font().SetColor(fontColor);
  canvas.TextOut(left + 1, top + 1, text);
}

// Colours a control by how many parents lie between it and its form. Black has hue 0, so each
// level adds a sixth of the colour circle: 0 is red, 1 yellow, 2 green.
TColor LevelColor(const TControl* control) {
  int depth = 0;
  for (const TControl* c = control; c && c->Parent() && !dynamic_cast<const TCustomForm*>(c->Parent());
       c = c->Parent())
    ++depth;
  double hue = 0, saturation = 0, lightness = 0;
  ColorToHueSatLum(clBlack, hue, saturation, lightness);
  return HueSatLumToColor(depth / 6.0 + hue, 0.7, 0.7);
}

void ColorToHueSatLum(TColor color, double& hue, double& saturation, double& lightness) {
  const TColor rgb = ColorToRGB(color);
  const double r = (rgb & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = ((rgb >> 16) & 0xFF) / 255.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b});
  lightness = (high + low) / 2;
  // Greys have no hue, and the divisions below would be by zero.
  if (high == low) {
    hue = saturation = 0;
    return;
  }
  const double range = high - low;
  saturation = lightness < 0.5 ? range / (high + low) : range / (2 - high - low);
  if (r == high)
    hue = (g - b) / range;
  else if (g == high)
    hue = (b - r) / range + 2;
  else
    hue = (r - g) / range + 4;
  hue /= 6;
  // Happens when red is highest and blue exceeds green: red 1, green 0, blue 0.5 gives -0.083,
  // which becomes 0.917.
  if (hue < 0) hue += 1;
}

TColor HueSatLumToColor(double hue, double saturation, double lightness) {
  if (saturation == 0) {
    const int grey = ToByte(lightness);
    return RGBColor(grey, grey, grey);
  }
  // q is the highest channel value and p the lowest. Saturation and lightness 0.7 give q = 0.91
  // and p = 0.49, so hue 0 comes out as red 232, green 125, blue 125.
  const double q = lightness <= 0.5 ? lightness * (1 + saturation) : lightness + saturation - lightness * saturation;
  const double p = 2 * lightness - q;
  return RGBColor(ToByte(HueComponent(p, q, hue + 1.0 / 3)), ToByte(HueComponent(p, q, hue)),
                  ToByte(HueComponent(p, q, hue - 1.0 / 3)));
}
