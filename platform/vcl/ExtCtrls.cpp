/*
 * Draws panels, bevels and images on their canvases, and runs a timer component on window
 * messages. The painting classes keep no drawing state of their own: each Paint works from the
 * current size and public settings. The timer's setters all lead to one routine that stops the
 * running timer and starts it again if interval, enabled flag and handler allow. Ticks then arrive
 * as WM_TIMER at a message-only window, whose user data points back to the component.
 */
#include "platform/vcl/ExtCtrls.h"

#include "platform/vcl/Forms.h"

// --- TCustomPanel -----------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
  ControlStyle |= csAcceptsControls | csCaptureMouse | csClickEvents | csDoubleClicks;
  SetBounds(0, 0, 185, 41);
  SetColor(clBtnFace);
}

void TCustomPanel::Paint() {
  TCanvas& canvas = Canvas();
  const RECT client = ClientRect();
  canvas.Brush().Color = Color();
  // Set on each paint because drawing the caption below leaves the brush clear.
  canvas.Brush().Style = TBrushStyle::bsSolid;
  canvas.FillRect(client);
  const auto frame = [&](TPanelBevel bevel, int inset) {
    if (bevel == TPanelBevel::bvNone) return;
    const bool raised = bevel == TPanelBevel::bvRaised;
    // The last pixel inside the client area is one less than its right and bottom edges.
    const int r = client.right - 1 - inset, b = client.bottom - 1 - inset;
    canvas.Pen().Color = raised ? clBtnHighlight : clBtnShadow;
    canvas.MoveTo(inset, b);
    canvas.LineTo(inset, inset);
    canvas.LineTo(r, inset);
    // The pen position carries over from the top right corner, so only the colour changes for the
    // right and bottom edges. Light above and dark below looks raised; the reverse looks sunken.
    canvas.Pen().Color = raised ? clBtnShadow : clBtnHighlight;
    canvas.LineTo(r, b);
    canvas.LineTo(inset, b);
  };
  frame(BevelOuter, 0);
  // The inner frame starts BevelWidth pixels in from the outer one.
  frame(BevelInner, BevelWidth);
  if (Caption().empty()) return;
  const SIZE size = canvas.TextExtent(Caption());
  // A clear brush keeps the text from painting a background box over the panel.
  canvas.Brush().Style = TBrushStyle::bsClear;
  canvas.TextOut((client.right - size.cx) / 2, (client.bottom - size.cy) / 2, Caption());
}

// --- TBevel -----------------------------------------------------------------

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 50, 50); }

void TBevel::Paint() {
  TCanvas& canvas = Canvas();
  // The first colour serves the left and top edges and all single lines, the second the right and
  // bottom edges of a box.
  const TColor first = Style == TBevelStyle::bsLowered ? clBtnShadow : clBtnHighlight;
  const TColor second = Style == TBevelStyle::bsLowered ? clBtnHighlight : clBtnShadow;
  const int r = Width() - 1, b = Height() - 1;
  const auto line = [&](TColor color, int x1, int y1, int x2, int y2) {
    canvas.Pen().Color = color;
    canvas.MoveTo(x1, y1);
    canvas.LineTo(x2, y2);
  };
  switch (Shape) {
    case TBevelShape::bsBox:
    case TBevelShape::bsFrame:
      line(first, 0, b, 0, 0);
      line(first, 0, 0, r, 0);
      line(second, r, 0, r, b);
      line(second, r, b, 0, b);
      break;
    case TBevelShape::bsTopLine: line(first, 0, 0, r, 0); break;
    case TBevelShape::bsBottomLine: line(first, 0, b, r, b); break;
    case TBevelShape::bsLeftLine: line(first, 0, 0, 0, b); break;
    case TBevelShape::bsRightLine: line(first, r, 0, r, b); break;
    case TBevelShape::bsSpacer: break;
  }
}

// --- TImage -----------------------------------------------------------------

TImage::TImage(TComponent* owner) : TGraphicControl(owner) { SetBounds(0, 0, 105, 105); }

void TImage::Paint() {
  if (FPicture.Empty()) return;
  // Stretch wins over Center when both are set.
  if (Stretch) {
    Canvas().StretchDraw(ClientRect(), FPicture);
  } else if (Center) {
    // A picture larger than the control gets a negative offset and is cut equally on both sides:
    // width 205 in 105 starts at -50.
    Canvas().Draw((Width() - FPicture.Width()) / 2, (Height() - FPicture.Height()) / 2, FPicture);
  } else {
    Canvas().Draw(0, 0, FPicture);
  }
}

// --- TTimer -----------------------------------------------------------------

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  if (!FWindow) return;
  KillTimer(FWindow, 1);
  // Clearing the pointer first means messages sent during destruction no longer find the
  // component.
  SetWindowLongPtr(FWindow, GWLP_USERDATA, 0);
  DestroyWindow(FWindow);
}

LRESULT TTimer::StaticWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  // Messages that arrive while the window is being created come before the pointer is set, so they
  // take the default path.
  if (!timer || msg != WM_TIMER) return DefWindowProc(hwnd, msg, wParam, lParam);
  try {
    timer->Timer();
  } catch (...) {
    if (Application) Application->HandleException(timer);
  }
  return 0;
}

void TTimer::SetEnabled(bool enabled) {
  // Setting the same value again returns early, so it does not restart the current interval.
  if (enabled == FEnabled) return;
  FEnabled = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(UINT interval) {
  if (interval == FInterval) return;
  FInterval = interval;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  FOnTimer = std::move(handler);
  UpdateTimer();
}

// Stops first, then starts afresh, so a change begins a full new interval. The window is created
// on the first start and kept while the timer is stopped.
void TTimer::UpdateTimer() {
  if (FWindow) KillTimer(FWindow, 1);
  if (FInterval == 0 || !FEnabled || !FOnTimer) return;
  if (!FWindow) {
    // The static initialiser registers the window class once, however many timers exist.
    static const std::string className = [] {
      WNDCLASS wc;
      wc.lpfnWndProc = &TTimer::StaticWndProc;
      wc.lpszClassName = "TKxTimer";
      RegisterClass(wc);
      return wc.lpszClassName;
    }();
    FWindow = CreateWindowEx(0, className, "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!FWindow) throw Exception("Not enough timers available");
    SetWindowLongPtr(FWindow, GWLP_USERDATA, reinterpret_cast<intptr_t>(this));
  }
  // Without a callback, SetTimer delivers WM_TIMER to the window procedure. The identifier 1 must
  // match the KillTimer calls.
  if (!SetTimer(FWindow, 1, FInterval, nullptr)) throw Exception("Not enough timers available");
}

void TTimer::Timer() {
  if (FOnTimer) FOnTimer(this);
}
