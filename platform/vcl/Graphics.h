// Colours, fonts, pens, brushes, bitmaps and a canvas that records what is
// drawn. There is no display: a canvas on a bitmap also sets its pixels,
// every canvas keeps a list of its drawing operations for tests to read.
//
// Text metrics follow one fixed font model whatever the font: a single-byte
// character is 6 px wide, a double-byte (GBK) character 12 px, a line 12 px
// high. The system font (the font named "System", the screen's default) is
// 16 px high.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/Classes.h"
#include "platform/win/Windows.h"

// 0x00BBGGRR; with the top bit set, the low byte is a system colour index.
using TColor = int32_t;

constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clNone = 0x1FFFFFFF, clDefault = 0x20000000;

constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<uint32_t>(index)); }
constexpr TColor clScrollBar = SystemColor(0), clBackground = SystemColor(1),
                 clActiveCaption = SystemColor(2), clInactiveCaption = SystemColor(3),
                 clMenu = SystemColor(4), clWindow = SystemColor(5), clWindowFrame = SystemColor(6),
                 clMenuText = SystemColor(7), clWindowText = SystemColor(8),
                 clCaptionText = SystemColor(9), clActiveBorder = SystemColor(10),
                 clInactiveBorder = SystemColor(11), clAppWorkSpace = SystemColor(12),
                 clHighlight = SystemColor(13), clHighlightText = SystemColor(14),
                 clBtnFace = SystemColor(15), clBtnShadow = SystemColor(16), clGrayText = SystemColor(17),
                 clBtnText = SystemColor(18), clInactiveCaptionText = SystemColor(19),
                 clBtnHighlight = SystemColor(20), cl3DDkShadow = SystemColor(21),
                 cl3DLight = SystemColor(22), clInfoText = SystemColor(23), clInfoBk = SystemColor(24);

// The RGB value of a colour; system colours map to the classic scheme.
TColor ColorToRGB(TColor color);

enum class TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
constexpr uint8_t GB2312_CHARSET = 134, DEFAULT_CHARSET = 1, ANSI_CHARSET = 0;

// Change notification: owners (controls, canvases) listen through OnChange.
class TGraphicsObject : public TPersistent {
 public:
  std::function<void(TObject*)> OnChange;

 protected:
  void Changed();
};

class TFont : public TGraphicsObject {
 public:
  TFont() = default;
  const std::string& Name() const { return FName; }
  void SetName(const std::string& name);
  // Height in pixels; negative is the character height as in the font dialog.
  int Height() const { return FHeight; }
  void SetHeight(int height);
  // Points at 96 dpi.
  int Size() const;
  void SetSize(int points);
  TColor Color() const { return FColor; }
  void SetColor(TColor color);
  uint8_t Charset() const { return FCharset; }
  void SetCharset(uint8_t charset);
  uint8_t Style() const { return FStyle; }
  void SetStyle(uint8_t styles);  // TFontStyle bits
  void Assign(const TFont& other);
  bool SameAs(const TFont& other) const;

 private:
  std::string FName = "MS Sans Serif";
  int FHeight = -11;
  TColor FColor = clWindowText;
  uint8_t FCharset = DEFAULT_CHARSET;
  uint8_t FStyle = 0;
};

enum class TPenStyle { psSolid, psDash, psDot, psClear };
class TPen : public TGraphicsObject {
 public:
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
  void Assign(const TPen& other);
};

enum class TBrushStyle { bsSolid, bsClear };
class TBrush : public TGraphicsObject {
 public:
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
  void Assign(const TBrush& other);
};

constexpr int kFontModelLineHeight = 12;
constexpr int kSystemFontHeight = 16;
constexpr const char* kSystemFontName = "System";
// Size of one line of text under the font model: a lead byte 0x81..0xFE with
// a following byte counts as one 12 px character, every other byte 6 px.
SIZE FontModelTextExtent(const TFont& font, const std::string& text);

// One recorded drawing operation. Points are in the canvas's coordinates.
struct TDrawOp {
  enum class Kind { FillRect, Rectangle, RoundRect, Polygon, Line, Text, FloodFill, Draw, StretchDraw, Pixel };
  Kind kind = Kind::FillRect;
  RECT rect{};                 // FillRect, Rectangle, RoundRect, Draw, StretchDraw; Text: its box
  std::vector<POINT> points;   // Polygon; Line: from, to; Text, FloodFill, Pixel: the position
  std::string text;            // Text: GBK bytes
  TColor penColor = clBlack;
  TColor brushColor = clWhite; // fill colour (FloodFill: the brush; Pixel: the colour)
  TColor fontColor = clBlack;
  bool filled = true;          // false when the brush is clear
};

class TBitmap;

// A drawing surface: a window's client area, the screen, or a bitmap.
class TCanvas : public TPersistent {
 public:
  TCanvas();
  ~TCanvas() override;
  TFont& Font() { return FFont; }
  TPen& Pen() { return FPen; }
  TBrush& Brush() { return FBrush; }
  POINT PenPos() const { return FPenPos; }

  void FillRect(const RECT& rect);
  void Rectangle(int x1, int y1, int x2, int y2);
  void RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight);
  void Polygon(const std::vector<POINT>& points);
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void TextOut(int x, int y, const std::string& text);
  // Text clipped to rect (recorded with that rect as its box).
  void TextRect(const RECT& rect, int x, int y, const std::string& text);
  int TextWidth(const std::string& text) const;
  int TextHeight(const std::string& text) const;
  SIZE TextExtent(const std::string& text) const;
  // fsBorder: fills outwards from (x, y) up to pixels of `color`; fsSurface:
  // fills the connected pixels that have `color`. Pixels change on a bitmap.
  enum class TFillStyle { fsBorder, fsSurface };
  void FloodFill(int x, int y, TColor color, TFillStyle style = TFillStyle::fsBorder);
  void Draw(int x, int y, const TBitmap& bitmap);
  void StretchDraw(const RECT& rect, const TBitmap& bitmap);
  TColor Pixel(int x, int y) const;  // clNone outside a bitmap
  void SetPixel(int x, int y, TColor color);

  // What has been drawn since the last ClearRecording.
  const std::vector<TDrawOp>& Recording() const { return FRecording; }
  void ClearRecording() { FRecording.clear(); }
  // The texts drawn, in order: a quick view for tests.
  std::vector<std::string> DrawnTexts() const;

  // Surfaces: none (records only), a window, the screen.
  void AttachWindow(HWND window) { FWindow = window; }
  HWND Window() const { return FWindow; }
  void AttachScreen() { FScreen = true; }
  bool IsScreen() const { return FScreen; }

 private:
  friend class TBitmap;
  void Record(TDrawOp op);
  void FillPixels(const RECT& rect, TColor color);
  TFont FFont;
  TPen FPen;
  TBrush FBrush;
  POINT FPenPos{};
  HWND FWindow = nullptr;
  bool FScreen = false;
  TBitmap* FBitmap = nullptr;
  std::vector<TDrawOp> FRecording;
};

// A 32-bit pixel bitmap with its own canvas. Pixels start white.
class TBitmap : public TPersistent {
 public:
  TBitmap();
  TBitmap(int width, int height);
  ~TBitmap() override;
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetSize(int width, int height);
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  TCanvas& Canvas() { return *FCanvas; }
  TColor Pixel(int x, int y) const;
  void SetPixel(int x, int y, TColor color);
  void Assign(const TBitmap& other);
  // Loads the bitmap resource `name` of a module. A module's bitmap resources
  // are the files <module folder>/<module file name>.res/<name>.bmp (24- or
  // 32-bit uncompressed). Raises EResNotFound when there is none.
  void LoadFromResourceName(HINSTANCE instance, const std::string& name);
  void LoadFromFile(const std::string& path);
  // A picture of the system: OBM_COMBO is the 16 x 16 down arrow of combo
  // boxes. Raises EResNotFound for any other.
  void LoadSystemBitmap(int id);

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::vector<TColor> FPixels;
  std::unique_ptr<TCanvas> FCanvas;
};

constexpr int OBM_COMBO = 32738;

class EResNotFound : public Exception {
 public:
  using Exception::Exception;
};
