// Panels, bevels, images and timers.
#pragma once

#include "platform/vcl/Controls.h"

enum class TPanelBevel { bvNone, bvLowered, bvRaised, bvSpace };

// A container drawn with a frame and its caption centred.
class TCustomPanel : public TCustomControl {
 public:
  explicit TCustomPanel(TComponent* owner);
  TPanelBevel BevelOuter = TPanelBevel::bvRaised;
  TPanelBevel BevelInner = TPanelBevel::bvNone;
  int BevelWidth = 1;

 protected:
  void Paint() override;
};

class TPanel : public TCustomPanel {
 public:
  using TCustomPanel::TCustomPanel;
};

enum class TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum class TBevelStyle { bsLowered, bsRaised };

class TBevel : public TGraphicControl {
 public:
  explicit TBevel(TComponent* owner);
  TBevelShape Shape = TBevelShape::bsBox;
  TBevelStyle Style = TBevelStyle::bsLowered;

 protected:
  void Paint() override;
};

// Shows a bitmap, at its own size or stretched to the control.
class TImage : public TGraphicControl {
 public:
  explicit TImage(TComponent* owner);
  TBitmap& Picture() { return FPicture; }
  bool Stretch = false;
  bool Center = false;

 protected:
  void Paint() override;

 private:
  TBitmap FPicture;
};

// Raises OnTimer every Interval milliseconds of the process clock while the
// thread that first started it pumps messages; the timer's window belongs to
// that thread.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  UINT Interval() const { return FInterval; }
  void SetInterval(UINT interval);
  void SetOnTimer(TNotifyEvent handler);

 protected:
  virtual void Timer();

 private:
  static LRESULT StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void UpdateTimer();
  bool FEnabled = true;
  UINT FInterval = 1000;
  TNotifyEvent FOnTimer;
  HWND FWindow = nullptr;
};
