#include <algorithm>

#include "platform/rtl/Gbk.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ItemStrings.h"
#include "platform/vcl/StdCtrls.h"

namespace {

constexpr int kButtonWidth = 17;

bool StartsWithFolded(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

}  // namespace

// The dropped list: a top-level tool window under the combo box, outside any
// form's tab order, that draws the combo box's items and selects one on a
// press.
class TComboListWindow : public TCustomControl {
 public:
  explicit TComboListWindow(TCustomComboBox& combo) : TCustomControl(nullptr), FCombo(combo) {
    ControlStyle &= ~csClickEvents;
    SetVisible(false);
  }
  int TopIndex = 0;
  int HotIndex = -1;

  int ItemAt(POINT p) const {
    if (p.x < 0 || p.x >= Width() || p.y < 0) return -1;
    const int index = TopIndex + p.y / std::max(1, FCombo.ItemHeight);
    return index < FCombo.Items().Count() ? index : -1;
  }

 protected:
  void CreateParams(TCreateParams& params) override {
    TCustomControl::CreateParams(params);
    params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
  }
  void Paint() override {
    TCanvas& canvas = Canvas();
    canvas.Brush().Color = FCombo.Color();
    canvas.FillRect(ClientRect());
    FCombo.FDrawCanvas = &canvas;
    try {
      for (int i = TopIndex; i < FCombo.Items().Count(); ++i) {
        const int top = (i - TopIndex) * FCombo.ItemHeight;
        if (top >= Height()) break;
        const bool selected = i == (HotIndex >= 0 ? HotIndex : FCombo.ItemIndex());
        canvas.Brush().Color = selected ? clHighlight : FCombo.Color();
        canvas.Font().SetColor(selected ? clHighlightText : FCombo.Font().Color());
        FCombo.DrawItem(i, RECT{0, top, Width(), top + FCombo.ItemHeight}, selected ? odSelected : 0);
      }
    } catch (...) {
      FCombo.FDrawCanvas = &FCombo.FCanvas;
      throw;
    }
    FCombo.FDrawCanvas = &FCombo.FCanvas;
  }
  void MouseMove(TShiftState shift, int x, int y) override {
    const int index = ItemAt(POINT{x, y});
    if (index >= 0 && index != HotIndex) {
      HotIndex = index;
      Invalidate();
    }
    TCustomControl::MouseMove(shift, x, y);
  }
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override {
    TCustomControl::MouseUp(button, shift, x, y);
    const int index = ItemAt(POINT{x, y});
    if (button != TMouseButton::mbLeft || index < 0) return;
    FCombo.SetDroppedDown(false);
    FCombo.UserSelect(index);
  }

 private:
  TCustomComboBox& FCombo;
};

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner),
      FItems(std::make_unique<TItemStrings>([this] { return FSorted; },
                                            [this](TItemStrings::TChange change, int index) {
                                              FItemIndex = TItemStrings::Follow(FItemIndex, change, index);
                                              Invalidate();
                                            })) {
  ControlStyle &= ~csClickEvents;  // OnClick means a selection here
  SetTabStop(true);
  SetBounds(0, 0, 145, 21);
  SetColor(clWindow);
}

TCustomComboBox::~TCustomComboBox() { FList.reset(); }

TStrings& TCustomComboBox::Items() { return *FItems; }
const TStrings& TCustomComboBox::Items() const { return *FItems; }

void TCustomComboBox::SetItemIndex(int index) {
  if (index < -1 || index >= FItems->Count()) index = -1;
  FItemIndex = index;
  if (!HasEdit() || index >= 0) SetText(index >= 0 ? FItems->Strings(index) : "");
  Invalidate();
}

void TCustomComboBox::SetStyle(TComboBoxStyle style) {
  FStyle = style;
  RecreateWnd();
}

void TCustomComboBox::SetSorted(bool sorted) {
  if (sorted == FSorted) return;
  FSorted = sorted;
  if (sorted) FItems->Sort();
}

void TCustomComboBox::Clear() {
  FItems->Clear();
  SetText("");
}

bool TCustomComboBox::DroppedDown() const { return FList && FList->Visible(); }

TWinControl* TCustomComboBox::ListWindow() const { return DroppedDown() ? FList.get() : nullptr; }

void TCustomComboBox::SetDroppedDown(bool dropped) {
  if (dropped == DroppedDown()) return;
  if (!dropped) {
    FList->Hide();
    CloseUp();
    return;
  }
  DropDown();
  if (!FList) FList = std::make_unique<TComboListWindow>(*this);
  const int rows = std::clamp(FItems->Count(), 1, std::max(1, DropDownCount));
  const POINT origin = ClientOrigin();
  FList->SetBounds(origin.x, origin.y + Height(), std::max(DroppedWidth, Width()), rows * ItemHeight + 2);
  FList->HotIndex = -1;
  FList->TopIndex = std::clamp(FItemIndex - rows + 1, 0, std::max(0, FItems->Count() - rows));
  FList->HandleNeeded();
  FList->Show();
}

void TCustomComboBox::SetSelStart(int position) {
  FSelStart = std::clamp(position, 0, static_cast<int>(Text().size()));
  FSelLength = 0;
}

void TCustomComboBox::SetSelLength(int length) {
  FSelLength = std::clamp(length, 0, static_cast<int>(Text().size()) - FSelStart);
}

void TCustomComboBox::DrawItem(int index, RECT rect, TOwnerDrawState state) {
  if (OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  Canvas().FillRect(rect);
  Canvas().TextOut(rect.left + 2, rect.top, FItems->Strings(index));
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

void TCustomComboBox::UserSelect(int index) {
  if (index < 0 || index >= FItems->Count()) return;
  FItemIndex = index;
  SetText(FItems->Strings(index));
  if (HasEdit()) {
    FSelStart = 0;
    FSelLength = static_cast<int>(Text().size());
  }
  Invalidate();
  Click();
  Select();
}

void TCustomComboBox::TextChanged() {
  TWinControl::TextChanged();
  if (!FUserTyping) {
    FSelStart = 0;
    FSelLength = 0;
  }
}

int TCustomComboBox::FindString(int after, const std::string& prefix, bool exact) const {
  const int count = FItems->Count();
  for (int step = 1; step <= count; ++step) {
    const int i = ((after < 0 ? -1 : after) + step) % count;
    const std::string& item = FItems->Strings(i);
    if (exact ? SameText(item, prefix) : StartsWithFolded(item, prefix)) return i;
  }
  return -1;
}

void TCustomComboBox::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == TMouseButton::mbLeft && (!HasEdit() || x >= Width() - kButtonWidth) &&
      FStyle != TComboBoxStyle::csSimple)
    SetDroppedDown(!DroppedDown());
  TWinControl::MouseDown(button, shift, x, y);
}

void TCustomComboBox::PaintWindow() {
  FCanvas.ClearRecording();
  FCanvas.Font().Assign(Font());
  FCanvas.Brush().Color = Color();
  FCanvas.FillRect(ClientRect());
  const RECT face{0, 0, Width() - kButtonWidth, Height()};
  const bool ownerDraw = FStyle == TComboBoxStyle::csOwnerDrawFixed || FStyle == TComboBoxStyle::csOwnerDrawVariable;
  if (ownerDraw && FItemIndex >= 0) {
    TOwnerDrawState state = odComboBoxEdit;
    if (Focused()) state |= odSelected | odFocused;
    DrawItem(FItemIndex, face, state);
  } else {
    FCanvas.TextOut(2, 2, Text());
  }
  FCanvas.Brush().Color = clBtnFace;
  FCanvas.Rectangle(Width() - kButtonWidth, 0, Width(), Height());
}

void TCustomComboBox::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_GETDLGCODE:
      message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      return;
    case CM_WANTSPECIALKEY: {
      const auto key = static_cast<int>(message.WParam);
      message.Result = DroppedDown() && (key == VK_RETURN || key == VK_ESCAPE) ? 1 : 0;
      return;
    }
    case WM_KILLFOCUS:
      SetDroppedDown(false);
      break;
    default:
      break;
  }
  TWinControl::Dispatch(message);
}

void TCustomComboBox::DefaultHandler(TMessage& message) {
  const int count = FItems->Count();
  switch (message.Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const auto key = static_cast<int>(message.WParam);
      const bool alt = message.Msg == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
      if (key == VK_F4 || (alt && (key == VK_DOWN || key == VK_UP))) {
        SetDroppedDown(!DroppedDown());
        return;
      }
      if (DroppedDown() && (key == VK_RETURN || key == VK_ESCAPE)) {
        SetDroppedDown(false);
        return;
      }
      int index = FItemIndex;
      if (key == VK_UP) index = std::max(0, index - 1);
      else if (key == VK_DOWN) index = std::min(count - 1, index + 1);
      else if (key == VK_HOME && !HasEdit()) index = 0;
      else if (key == VK_END && !HasEdit()) index = count - 1;
      else break;
      if (count > 0 && index != FItemIndex) UserSelect(index);
      return;
    }
    case WM_CHAR: {
      const auto c = static_cast<unsigned char>(message.WParam);
      if (!HasEdit()) {
        // A double-byte character is searched whole, never by its trail byte.
        std::string typed(1, static_cast<char>(c));
        if (FPendingLeadByte >= 0 && IsDBCSTrailByte(c)) typed.insert(typed.begin(), static_cast<char>(FPendingLeadByte));
        const bool lead = FPendingLeadByte < 0 && IsDBCSLeadByte(c);
        FPendingLeadByte = lead ? c : -1;
        if (!lead && c >= 0x20 && count > 0) {
          const int found = FindString(FItemIndex, typed, false);
          if (found >= 0 && found != FItemIndex) UserSelect(found);
        }
        return;
      }
      std::string text = Text();
      if (c == VK_BACK) {
        if (FSelLength == 0 && FSelStart > 0) {
          FSelStart -= 1;
          FSelLength = 1;
        }
      } else if (c < 0x20) {
        return;
      }
      text.replace(static_cast<size_t>(FSelStart), static_cast<size_t>(FSelLength),
                   c == VK_BACK ? std::string() : std::string(1, static_cast<char>(c)));
      FSelStart += c == VK_BACK ? 0 : 1;
      FSelLength = 0;
      FUserTyping = true;
      SetText(text);
      FUserTyping = false;
      Change();
      return;
    }
    case CB_ADDSTRING:
      message.Result = FItems->Add(reinterpret_cast<const char*>(message.LParam));
      return;
    case CB_GETCOUNT:
      message.Result = count;
      return;
    case CB_GETCURSEL:
      message.Result = FItemIndex;
      return;
    case CB_SETCURSEL: {
      const auto index = static_cast<int>(static_cast<intptr_t>(message.WParam));
      SetItemIndex(index);
      message.Result = index >= 0 && index < count ? index : CB_ERR;
      return;
    }
    case CB_RESETCONTENT:
      FItems->Clear();
      return;
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT: {
      const auto start = static_cast<int>(static_cast<intptr_t>(message.WParam));
      const char* text = reinterpret_cast<const char*>(message.LParam);
      const int found = count > 0 && text ? FindString(start, text, message.Msg == CB_FINDSTRINGEXACT) : -1;
      message.Result = found >= 0 ? found : CB_ERR;
      return;
    }
    case CB_SETEDITSEL: {
      const int start = static_cast<int16_t>(message.LParam & 0xFFFF);
      const int end = static_cast<int16_t>((message.LParam >> 16) & 0xFFFF);
      const int length = static_cast<int>(Text().size());
      FSelStart = start < 0 ? length : std::min(start, length);
      FSelLength = (end < 0 ? length : std::min(end, length)) - FSelStart;
      if (FSelLength < 0) FSelLength = 0;
      message.Result = HasEdit() ? TRUE : CB_ERR;
      return;
    }
    case CB_GETEDITSEL:
      message.Result = MakeLParam(FSelStart, FSelStart + FSelLength);
      return;
    case CB_SHOWDROPDOWN:
      SetDroppedDown(message.WParam != 0);
      message.Result = TRUE;
      return;
    case CB_GETDROPPEDSTATE:
      message.Result = DroppedDown() ? TRUE : FALSE;
      return;
    case CB_SETDROPPEDWIDTH:
      DroppedWidth = static_cast<int>(message.WParam);
      message.Result = std::max(DroppedWidth, Width());
      return;
    case CB_GETDROPPEDWIDTH:
      message.Result = std::max(DroppedWidth, Width());
      return;
    case CB_SETITEMHEIGHT:
      ItemHeight = static_cast<int>(message.LParam);
      return;
    case CB_GETITEMHEIGHT:
      message.Result = ItemHeight;
      return;
    default:
      break;
  }
  TWinControl::DefaultHandler(message);
}
