/*
 * Holds colours, fonts, pens and brushes, a canvas that records every drawing call, and bitmaps
 * with their own pixels. Each drawing method builds a TDrawOp and passes it to Record, which adds
 * the current pen, font and brush; only then, and only when a bitmap is attached, do some of the
 * methods set pixels as well. Text, polygons and rounded rectangles are only recorded. Text is
 * measured by a fixed width model, not by real glyphs. A bitmap's canvas points back at it, and
 * loading or resizing replaces its pixels without touching the recording.
 */
#include "platform/vcl/Graphics.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// Red is in the lowest byte: Rgb(10, 36, 106) is 0x6A240A.
constexpr TColor Rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

// The classic scheme, by system colour index.
constexpr TColor kSystemColors[] = {
    Rgb(212, 208, 200), Rgb(58, 110, 165), Rgb(10, 36, 106),   Rgb(128, 128, 128), Rgb(212, 208, 200),
    Rgb(255, 255, 255), Rgb(0, 0, 0),      Rgb(0, 0, 0),       Rgb(0, 0, 0),       Rgb(255, 255, 255),
    Rgb(212, 208, 200), Rgb(212, 208, 200), Rgb(128, 128, 128), Rgb(10, 36, 106),   Rgb(255, 255, 255),
    Rgb(212, 208, 200), Rgb(128, 128, 128), Rgb(128, 128, 128), Rgb(0, 0, 0),       Rgb(212, 208, 200),
    Rgb(255, 255, 255), Rgb(64, 64, 64),    Rgb(212, 208, 200), Rgb(0, 0, 0),       Rgb(255, 255, 225)};

bool IsLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Puts the corners in order, so (50, 40) to (10, 20) becomes left 10, top 20, right 50, bottom 40.
RECT Normalized(int x1, int y1, int x2, int y2) {
  return RECT{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Starts at the highest byte and shifts down to the lowest: 36 00 00 00 in hex gives 54. The range
// is not checked here, so the caller must know that the bytes exist.
uint32_t ReadLE(const std::string& data, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(data[at + static_cast<size_t>(i)]);
  return v;
}

TDrawOp NewOp(TDrawOp::Kind kind) {
  TDrawOp op;
  op.kind = kind;
  return op;
}

}  // namespace

TColor ColorToRGB(TColor color) {
  // Negative values are system colours with the table index in the low byte: 0x8000000F is entry
  // 15, Rgb(212, 208, 200). An index past the table gives black.
  if (color >= 0) return color & 0xFFFFFF;
  const int index = color & 0xFF;
  if (index < static_cast<int>(std::size(kSystemColors))) return kSystemColors[index];
  return clBlack;
}

void TGraphicsObject::Changed() {
  if (OnChange) OnChange(this);
}

// --- TFont ------------------------------------------------------------------

void TFont::SetName(const std::string& name) {
  if (name == FName) return;
  FName = name;
  Changed();
}

void TFont::SetHeight(int height) {
  if (height == FHeight) return;
  FHeight = height;
  Changed();
}

// A negative height is the character height in pixels at 96 per inch: -11 gives 792 / 96, cut to 8
// points.
int TFont::Size() const { return -FHeight * 72 / 96; }

// Adding 36, half of the divisor, rounds to the nearest pixel: 8 points give (768 + 36) / 72 = 11,
// stored as -11.
void TFont::SetSize(int points) { SetHeight(-(points * 96 + 36) / 72); }

void TFont::SetColor(TColor color) {
  if (color == FColor) return;
  FColor = color;
  Changed();
}

void TFont::SetCharset(uint8_t charset) {
  if (charset == FCharset) return;
  FCharset = charset;
  Changed();
}

void TFont::SetStyle(uint8_t styles) {
  if (styles == FStyle) return;
  FStyle = styles;
  Changed();
}

void TFont::Assign(const TFont& other) {
  // The fields are copied directly instead of through the setters, so OnChange runs once for the
  // whole font, and not at all when nothing differs.
  if (SameAs(other)) return;
  FName = other.FName;
  FHeight = other.FHeight;
  FColor = other.FColor;
  FCharset = other.FCharset;
  FStyle = other.FStyle;
  Changed();
}

bool TFont::SameAs(const TFont& other) const {
  return FName == other.FName && FHeight == other.FHeight && FColor == other.FColor &&
         FCharset == other.FCharset && FStyle == other.FStyle;
}

void TPen::Assign(const TPen& other) {
  Color = other.Color;
  Width = other.Width;
  Style = other.Style;
  Changed();
}

void TBrush::Assign(const TBrush& other) {
  Color = other.Color;
  Style = other.Style;
  Changed();
}

SIZE FontModelTextExtent(const TFont& font, const std::string& text) {
  LONG width = 0;
  for (size_t i = 0; i < text.size();) {
    // A lead byte and the byte after it count as one character 12 pixels wide, other bytes as 6,
    // so one letter and one pair measure 18. A lead byte at the very end has no partner and counts
    // as 6.
    if (IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size()) {
      width += 12;
      i += 2;
    } else {
      width += 6;
      i += 1;
    }
  }
  return SIZE{width, font.Name() == kSystemFontName ? kSystemFontHeight : kFontModelLineHeight};
}

// --- TCanvas ----------------------------------------------------------------

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

void TCanvas::Record(TDrawOp op) {
  op.penColor = FPen.Color;
  op.fontColor = FFont.Color();
  // FloodFill and SetPixel have put their own colour in brushColor, which must not be overwritten.
  // Colours are stored as set, so system colours stay unresolved in the recording.
  if (op.kind != TDrawOp::Kind::FloodFill && op.kind != TDrawOp::Kind::Pixel) {
    op.brushColor = FBrush.Color;
    op.filled = FBrush.Style != TBrushStyle::bsClear;
  }
  FRecording.push_back(std::move(op));
}

void TCanvas::FillPixels(const RECT& rect, TColor color) {
  if (!FBitmap) return;
  // The right and bottom edges are excluded, and the loops are clipped to the bitmap, so a
  // rectangle outside it or an empty one sets nothing.
  for (LONG y = std::max<LONG>(rect.top, 0); y < std::min<LONG>(rect.bottom, FBitmap->Height()); ++y)
    for (LONG x = std::max<LONG>(rect.left, 0); x < std::min<LONG>(rect.right, FBitmap->Width()); ++x)
      FBitmap->SetPixel(x, y, color);
}

void TCanvas::FillRect(const RECT& rect) {
  TDrawOp op = NewOp(TDrawOp::Kind::FillRect);
  op.rect = rect;
  Record(op);
  if (FBrush.Style != TBrushStyle::bsClear) FillPixels(rect, ColorToRGB(FBrush.Color));
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
  TDrawOp op = NewOp(TDrawOp::Kind::Rectangle);
  op.rect = Normalized(x1, y1, x2, y2);
  Record(op);
  if (!FBitmap) return;
  const RECT r = op.rect;
  if (FBrush.Style != TBrushStyle::bsClear) FillPixels(r, ColorToRGB(FBrush.Color));
  if (FPen.Style == TPenStyle::psClear) return;
  const TColor pen = ColorToRGB(FPen.Color);
  // The outline is drawn over the fill and stays inside the rectangle: for (0, 0, 10, 5) the
  // bottom line is y = 4 and the right one x = 9.
  FillPixels(RECT{r.left, r.top, r.right, r.top + 1}, pen);
  FillPixels(RECT{r.left, r.bottom - 1, r.right, r.bottom}, pen);
  FillPixels(RECT{r.left, r.top, r.left + 1, r.bottom}, pen);
  FillPixels(RECT{r.right - 1, r.top, r.right, r.bottom}, pen);
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
  TDrawOp op = NewOp(TDrawOp::Kind::RoundRect);
  op.rect = Normalized(x1, y1, x2, y2);
  // The corner size travels in the recording as the only point.
  op.points = {POINT{cornerWidth, cornerHeight}};
  Record(op);
}

void TCanvas::Polygon(const std::vector<POINT>& points) {
  TDrawOp op = NewOp(TDrawOp::Kind::Polygon);
  op.points = points;
  Record(op);
}

void TCanvas::MoveTo(int x, int y) { FPenPos = POINT{x, y}; }

void TCanvas::LineTo(int x, int y) {
  TDrawOp op = NewOp(TDrawOp::Kind::Line);
  op.points = {FPenPos, POINT{x, y}};
  Record(op);
  if (FBitmap && FPen.Style != TPenStyle::psClear) {
    // Bresenham; the end point itself is not drawn.
    int cx = FPenPos.x, cy = FPenPos.y;
    // dy is kept negative so that one error term serves both axes. From (0, 0) to (3, 1), err
    // starts at 2 and the pixels set are (0, 0), (1, 0) and (2, 1).
    const int dx = std::abs(x - cx), dy = -std::abs(y - cy);
    const int sx = cx < x ? 1 : -1, sy = cy < y ? 1 : -1;
    int err = dx + dy;
    const TColor pen = ColorToRGB(FPen.Color);
    while (cx != x || cy != y) {
      FBitmap->SetPixel(cx, cy, pen);
      const int e2 = 2 * err;
      if (e2 >= dy) { err += dy; cx += sx; }
      if (e2 <= dx) { err += dx; cy += sy; }
    }
  }
  // The pen moves even when there is no bitmap or the pen is clear, so the next line starts here.
  FPenPos = POINT{x, y};
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  const SIZE size = TextExtent(text);
  TDrawOp op = NewOp(TDrawOp::Kind::Text);
  op.rect = RECT{x, y, x + size.cx, y + size.cy};
  op.points = {POINT{x, y}};
  op.text = text;
  Record(op);
  // The pen position moves to the right end of the text; TextRect leaves it alone.
  FPenPos = POINT{x + size.cx, y};
}

void TCanvas::TextRect(const RECT& rect, int x, int y, const std::string& text) {
  TDrawOp op = NewOp(TDrawOp::Kind::Text);
  op.rect = rect;
  op.points = {POINT{x, y}};
  op.text = text;
  Record(op);
}

int TCanvas::TextWidth(const std::string& text) const { return TextExtent(text).cx; }
int TCanvas::TextHeight(const std::string& text) const { return TextExtent(text).cy; }
SIZE TCanvas::TextExtent(const std::string& text) const { return FontModelTextExtent(FFont, text); }

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
  TDrawOp op = NewOp(TDrawOp::Kind::FloodFill);
  op.points = {POINT{x, y}};
  op.brushColor = FBrush.Color;
  Record(op);
  if (!FBitmap || x < 0 || y < 0 || x >= FBitmap->Width() || y >= FBitmap->Height()) return;
  const TColor target = ColorToRGB(color);
  const TColor fill = ColorToRGB(FBrush.Color);
  auto fillable = [&](int px, int py) {
    const TColor c = FBitmap->Pixel(px, py);
    // fsBorder fills up to the given colour, the other style fills only pixels of that colour.
    // Excluding the fill colour stops pixels from being visited again, so the loop ends; it also
    // means a start pixel that already has the fill colour changes nothing.
    return style == TFillStyle::fsBorder ? c != target && c != fill : c == target && c != fill;
  };
  // An explicit stack replaces recursion, so a large area does not use up the call stack.
  std::vector<POINT> stack{POINT{x, y}};
  while (!stack.empty()) {
    const POINT p = stack.back();
    stack.pop_back();
    // Neighbours are pushed unchecked and tested here. Outside the bitmap Pixel gives clNone,
    // which a border fill would take as fillable and follow without end.
    if (p.x < 0 || p.y < 0 || p.x >= FBitmap->Width() || p.y >= FBitmap->Height()) continue;
    if (!fillable(p.x, p.y)) continue;
    FBitmap->SetPixel(p.x, p.y, fill);
    stack.push_back(POINT{p.x + 1, p.y});
    stack.push_back(POINT{p.x - 1, p.y});
    stack.push_back(POINT{p.x, p.y + 1});
    stack.push_back(POINT{p.x, p.y - 1});
  }
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
  TDrawOp op = NewOp(TDrawOp::Kind::Draw);
  op.rect = RECT{x, y, x + bitmap.Width(), y + bitmap.Height()};
  Record(op);
  if (!FBitmap) return;
  // Parts that fall outside the target are dropped by SetPixel, so negative positions are allowed.
  for (int by = 0; by < bitmap.Height(); ++by)
    for (int bx = 0; bx < bitmap.Width(); ++bx) FBitmap->SetPixel(x + bx, y + by, bitmap.Pixel(bx, by));
}

void TCanvas::StretchDraw(const RECT& rect, const TBitmap& bitmap) {
  TDrawOp op = NewOp(TDrawOp::Kind::StretchDraw);
  op.rect = rect;
  Record(op);
  if (!FBitmap || bitmap.Empty()) return;
  // Each target pixel takes the source pixel at the scaled position: from 4 pixels wide to 8,
  // column 5 reads 5 * 4 / 8 = 2. With a zero or negative size the loops do not run, so there is
  // no division by zero.
  const LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
  for (LONG ty = 0; ty < h; ++ty)
    for (LONG tx = 0; tx < w; ++tx)
      FBitmap->SetPixel(rect.left + tx, rect.top + ty,
                        bitmap.Pixel(static_cast<int>(tx * bitmap.Width() / w), static_cast<int>(ty * bitmap.Height() / h)));
}

TColor TCanvas::Pixel(int x, int y) const { return FBitmap ? FBitmap->Pixel(x, y) : clNone; }

void TCanvas::SetPixel(int x, int y, TColor color) {
  TDrawOp op = NewOp(TDrawOp::Kind::Pixel);
  op.points = {POINT{x, y}};
  op.brushColor = color;
  Record(op);
  if (FBitmap) FBitmap->SetPixel(x, y, ColorToRGB(color));
}

std::vector<std::string> TCanvas::DrawnTexts() const {
  std::vector<std::string> texts;
  for (const TDrawOp& op : FRecording)
    if (op.kind == TDrawOp::Kind::Text) texts.push_back(op.text);
  return texts;
}

// --- TBitmap ----------------------------------------------------------------

TBitmap::TBitmap() : FCanvas(std::make_unique<TCanvas>()) { FCanvas->FBitmap = this; }

// The default constructor runs first and ties the canvas to this bitmap.
TBitmap::TBitmap(int width, int height) : TBitmap() { SetSize(width, height); }

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height) {
  // Tested before anything changes, so a refused size leaves the bitmap as it was. Zero is
  // allowed; any accepted size discards the old pixels and fills with white.
  if (width < 0 || height < 0) throw Exception("Invalid bitmap size");
  FWidth = width;
  FHeight = height;
  FPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), clWhite);
}

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return clNone;
  return FPixels[static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x)];
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  FPixels[static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x)] = color;
}

void TBitmap::Assign(const TBitmap& other) {
  if (&other == this) return;
  FWidth = other.FWidth;
  FHeight = other.FHeight;
  // The canvas is not copied, as it must keep pointing at this bitmap; its recording, pen and
  // brush stay too.
  FPixels = other.FPixels;
}

void TBitmap::LoadFromResourceName(HINSTANCE instance, const std::string& name) {
  // Resources are files in a directory beside the module: module "app" and name "OK" give
  // "app.res/OK.bmp".
  const std::string path = GetModuleFileName(instance) + ".res/" + name + ".bmp";
  std::ifstream probe(path, std::ios::binary);
  // Probed first so that a missing resource raises EResNotFound, not the plain Exception of
  // LoadFromFile.
  if (!probe) throw EResNotFound("Resource " + name + " not found");
  LoadFromFile(path);
}

// Uncompressed 24- or 32-bit BMP files, bottom-up or top-down.
void TBitmap::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Exception("Cannot open file \"" + path + "\"");
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto invalid = [] { return Exception("Bitmap image is not valid"); };
  // 54 bytes are the 14-byte file header and the 40-byte info header. The reads below end at byte
  // 33, so this test covers them all.
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') throw invalid();
  const uint32_t pixelOffset = ReadLE(data, 10, 4);
  const int32_t width = static_cast<int32_t>(ReadLE(data, 18, 4));
  // The height is signed: a negative value means that the rows are stored from the top down.
  const int32_t rawHeight = static_cast<int32_t>(ReadLE(data, 22, 4));
  const uint32_t bits = ReadLE(data, 28, 2);
  const uint32_t compression = ReadLE(data, 30, 4);
  if ((bits != 24 && bits != 32) || compression != 0 || width <= 0 || rawHeight == 0 ||
      width > 16384 || std::abs(rawHeight) > 16384)
    throw invalid();
  const bool bottomUp = rawHeight > 0;
  const int height = std::abs(rawHeight);
  const size_t bytesPerPixel = bits / 8;
  // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes take 15, so (15 + 3) & ~3 gives
  // 16.
  const size_t stride = (static_cast<size_t>(width) * bytesPerPixel + 3) & ~static_cast<size_t>(3);
  // The offset is compared first, because the unsigned subtraction would wrap if it were past the
  // end. An invalid file throws before SetSize, so the old picture stays.
  if (pixelOffset > data.size() || data.size() - pixelOffset < stride * static_cast<size_t>(height)) throw invalid();
  SetSize(width, height);
  for (int row = 0; row < height; ++row) {
    const size_t line = pixelOffset + stride * static_cast<size_t>(row);
    // In a bottom-up file the first stored row is the lowest one: with height 10, row 0 goes to y
    // = 9.
    const int y = bottomUp ? height - 1 - row : row;
    for (int x = 0; x < width; ++x) {
      const size_t at = line + static_cast<size_t>(x) * bytesPerPixel;
      const auto byte = [&](size_t i) { return static_cast<unsigned char>(data[at + i]); };
      // The file stores blue, green, red; the fourth byte of a 32-bit pixel is ignored.
      SetPixel(x, y, Rgb(byte(2), byte(1), byte(0)));
    }
  }
}

void TBitmap::LoadSystemBitmap(int id) {
  if (id != OBM_COMBO) throw EResNotFound("System bitmap " + std::to_string(id) + " not found");
  // The arrow covers rows 6 to 9 and loses one pixel on each side per row, from x 4 to 10 at the
  // top down to x 7 alone.
  SetSize(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) SetPixel(x, y, ColorToRGB(clBtnFace));
  // A black triangle pointing down, 7 px wide at the top.
  for (int row = 0; row < 4; ++row)
    for (int x = 4 + row; x <= 10 - row; ++x) SetPixel(x, 6 + row, clBlack);
}
