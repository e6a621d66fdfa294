// Bitmap buttons and speed buttons.
#pragma once

#include "platform/vcl/StdCtrls.h"

enum class TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// A push button with a picture. A kind other than bkCustom gives the button
// its standard caption and modal result (bkOK is the default button, bkCancel
// the cancel button).
class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* owner);
  TBitBtnKind Kind() const { return FKind; }
  void SetKind(TBitBtnKind kind);
  TBitmap& Glyph() { return FGlyph; }
  int NumGlyphs = 1;
  TButtonLayout Layout = TButtonLayout::blGlyphLeft;
  int Margin = -1;
  int Spacing = 4;

 private:
  TBitBtnKind FKind = TBitBtnKind::bkCustom;
  TBitmap FGlyph;
};

enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// A button without a window. With a GroupIndex it stays down when pressed
// and lets the other buttons of its group with the same index up; AllowAllUp
// lets the last one up too.
class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* owner);
  bool Down() const { return FDown; }
  void SetDown(bool down);
  int GroupIndex = 0;
  bool AllowAllUp = false;
  bool Flat = false;
  TBitmap& Glyph() { return FGlyph; }
  int NumGlyphs = 1;
  // The look of the moment: pressed (bsDown; bsExclusive while a group
  // button is down), up or disabled.
  TButtonState State() const;
  // The mouse is over the button.
  bool MouseInControl() const { return FMouseInControl; }
  void Dispatch(TMessage& message) override;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;

 private:
  void ReleaseGroup();
  bool FDown = false;
  bool FPressing = false;
  bool FMouseInControl = false;
  TBitmap FGlyph;
};
