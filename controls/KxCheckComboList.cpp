#include "controls/KxCheckComboList.h"

#include "controls/kxcheckcombox.h"
#include "platform/rtl/SysUtils.h"

namespace {

// A bitmap of this module's resources: the file <module>.res/<name>.bmp
// beside the module. A missing picture leaves the bitmap empty.
void LoadModuleBitmap(TBitmap& bitmap, const std::string& name) {
  const std::string path = GetModuleFileNameOf(reinterpret_cast<const void*>(&HostHasManifest)) + ".res/" + name + ".bmp";
  if (FileExists(path)) bitmap.LoadFromFile(path);
}

}  // namespace

bool HostHasManifest() { return FileExists(GetHostExePath() + ".manifest"); }

void ForwardDragToList(TControl* source, TPopupGrid* list, int x, int y) {
  if (!list->Visible() || !list->HandleAllocated()) return;
  const POINT screen = source->ClientToScreen(POINT{x, y});
  const POINT origin = list->ClientOrigin();
  const bool inside = screen.x >= origin.x && screen.x <= origin.x + list->ClientWidth() && screen.y >= origin.y &&
                      screen.y <= origin.y + list->ClientHeight();
  if (!inside) return;
  source->Perform(WM_LBUTTONUP, 0, MakeLParam(x, y));
  SendMessage(list->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(screen.x - origin.x, screen.y - origin.y));
}

// --- TPopupGrid ------------------------------------------------------------------

TPopupGrid::TPopupGrid(Tkxcheckcombo* combo) : TCheckListBox(combo), FCombo(combo) {}

std::string TPopupGrid::JoinMarked(bool wholeText) const {
  const bool comma = FCombo->CommaSeparated() == 1;
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    if (!Checked(i)) continue;
    if (comma && !text.empty()) text += ',';
    text += wholeText ? Items().Strings(i) : FCombo->ItemValueText(i);
  }
  return text;
}

std::string TPopupGrid::MarkedValuesText() const { return JoinMarked(false); }

int TPopupGrid::MarkedItemsText(std::string& text) {
  FCombo->SyncChecksFromText();
  text = JoinMarked(true);
  int count = 0;
  for (int i = 0; i < Count(); ++i)
    if (Checked(i)) ++count;
  return count;
}

void TPopupGrid::ItemsChanged() {
  TCheckListBox::ItemsChanged();
  if (!HasState(TComponentStateFlag::csDestroying)) FCombo->ItemCodesChanged();
}

void TPopupGrid::CreateParams(TCreateParams& params) {
  TCheckListBox::CreateParams(params);
  params.ClassStyle = CS_SAVEBITS;
}

void TPopupGrid::CreateWnd() {
  // Creating the combo's window creates this one too, also when this
  // window's own creation asked for the combo's first.
  if (HandleAllocated()) return;
  TCheckListBox::CreateWnd();
  if (HasState(TComponentStateFlag::csDesigning)) return;
  ::SetParent(Handle(), nullptr);
  DefWindowProc(Handle(), WM_SETFOCUS, 0, 0);
}

void TPopupGrid::DrawItem(int index, RECT rect, TOwnerDrawState state) {
  TCheckListBox::DrawItem(index, rect, state);
  if (index < 0 || index >= Count()) return;
  if (FCombo->OnMeasureColor) FCombo->OnMeasureColor(this, index, state);
  const RECT text{rect.left + kCheckWidth, rect.top, rect.right, rect.bottom};
  Canvas().FillRect(text);
  Canvas().TextOut(text.left + 2, text.top, FCombo->ItemValueText(index));
  Canvas().TextOut(text.left + FCombo->ValueWidth + 2, text.top, FCombo->ItemDisplayText(index));
}

void TPopupGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (!FCombo->ReadOnly()) TCheckListBox::MouseDown(button, shift, x, y);
}

void TPopupGrid::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case CM_HINTSHOW:
      message.Result = 1;
      return;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The press stays a press in the list: the keyboard remains with the
      // combo's edit, whose losing it would close the list.
      SetTabStop(false);
      try {
        TCheckListBox::Dispatch(message);
      } catch (...) {
        SetTabStop(true);
        throw;
      }
      SetTabStop(true);
      return;
    }
    case WM_LBUTTONUP:
      TCheckListBox::Dispatch(message);
      FCombo->TextFromMarks();
      FCombo->SetSelStart(static_cast<int>(FCombo->Text().size()));
      return;
    default:
      TCheckListBox::Dispatch(message);
  }
}

// --- TComboButton ----------------------------------------------------------------

TComboButton::TComboButton(Tkxcheckcombo* combo, bool themedLook)
    : TSpeedButton(combo), FCombo(combo), FThemedLook(themedLook) {
  LoadModuleBitmap(FNormal, "btn");
  LoadModuleBitmap(FHot, "btnhot");
  LoadModuleBitmap(FDown, "btndown");
  Flat = themedLook;
  if (!themedLook) Glyph().LoadSystemBitmap(OBM_COMBO);
}

void TComboButton::Paint() {
  TSpeedButton::Paint();
  if (!FThemedLook) return;
  const TBitmap* picture = &FNormal;
  if (State() == TButtonState::bsDown || State() == TButtonState::bsExclusive)
    picture = &FDown;
  else if ((MouseInControl() && Enabled()) || HasState(TComponentStateFlag::csDesigning))
    picture = &FHot;
  Canvas().StretchDraw(ClientRect(), *picture);
}

void TComboButton::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TPopupGrid* list = FCombo->PopupGrid();
  if (!list->Visible() && !FCombo->Focused()) {
    if (FCombo->CanFocus()) FCombo->SetFocus();
    if (!FCombo->Focused()) return;
  }
  TSpeedButton::MouseDown(button, shift, x, y);
  if (list->Visible()) {
    FCombo->CloseUp();
  } else {
    FCombo->DropDown();
    FCombo->Update();
    if (list->Count() > 0) list->SetItemIndex(0);
  }
  Invalidate();
}

void TComboButton::MouseMove(TShiftState shift, int x, int y) {
  if ((shift & ssLeft) && Parent() && Parent()->HandleAllocated() && GetCapture() == Parent()->Handle())
    ForwardDragToList(this, FCombo->PopupGrid(), x, y);
  TSpeedButton::MouseMove(shift, x, y);
}
