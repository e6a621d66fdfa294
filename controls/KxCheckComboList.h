// The drop-down check list and the drop button of the multi-select check
// combo (Tkxcheckcombo, controls/kxcheckcombox.h).
#pragma once

#include <string>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/StdCtrls.h"

class Tkxcheckcombo;

// The combo's item list with a check mark per item. Its window floats as a
// top-level tool window, shown only while the combo is dropped down; a press
// in it never takes the keyboard from the combo's edit.
class TPopupGrid : public TCheckListBox {
 public:
  explicit TPopupGrid(Tkxcheckcombo* combo);

  // The codes of the marked items in list order: joined with "," in comma
  // mode, written one after the other otherwise.
  std::string MarkedValuesText() const;
  // The whole texts of the marked items, joined as MarkedValuesText, after
  // the marks were synchronised from the combo's text; the number of them.
  int MarkedItemsText(std::string& text);

  void Dispatch(TMessage& message) override;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DrawItem(int index, RECT rect, TOwnerDrawState state) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  // The combo decides its text mode again from the new items.
  void ItemsChanged() override;

 private:
  std::string JoinMarked(bool wholeText) const;

  Tkxcheckcombo* FCombo;
};

// The combo's drop button on its panel. ThemedLook paints it with the module
// bitmaps "btn", "btnhot" and "btndown"; otherwise it shows the system's
// combo-box arrow.
class TComboButton : public TSpeedButton {
 public:
  TComboButton(Tkxcheckcombo* combo, bool themedLook);

  bool ThemedLook() const { return FThemedLook; }
  const TBitmap& NormalBitmap() const { return FNormal; }
  const TBitmap& HotBitmap() const { return FHot; }
  const TBitmap& DownBitmap() const { return FDown; }

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;

 private:
  Tkxcheckcombo* FCombo;
  TBitmap FNormal;
  TBitmap FHot;
  TBitmap FDown;
  bool FThemedLook;
};

// True when a file named like the host executable with ".manifest" appended
// exists: the host runs with themed controls.
bool HostHasManifest();

// Carries a press that started on source (at its client point x, y) on into
// the list when the point lies inside the visible list's client area, edges
// included: source gets the release, the list the press.
void ForwardDragToList(TControl* source, TPopupGrid* list, int x, int y);
