/*
 * Checks text measuring, colour mapping, the recording of drawing operations and the pixels of
 * bitmaps. A canvas made on its own keeps a list of operations that a test reads back and has no
 * pixels, while the canvas of a TBitmap draws into that bitmap. Text is measured by a fixed model
 * that counts GBK bytes, so expected widths can be worked out by hand. Operations take the pen,
 * brush and font as they stand at the call, so those are set before the drawing they affect. The
 * loading test builds a BMP file byte by byte and removes what it wrote.
 */
#include "platform/vcl/Graphics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/vcl/TestFolder.h"

namespace {

struct ExtentCase {
  const char* text;
  LONG width;
};

class FontModelExtent : public ::testing::TestWithParam<ExtentCase> {};

TEST_P(FontModelExtent, SingleBytesAreSixAndDoubleBytesTwelvePixels) {
  TCanvas canvas;
  const SIZE size = canvas.TextExtent(GetParam().text);
  EXPECT_EQ(size.cx, GetParam().width);
  EXPECT_EQ(size.cy, 12);
  EXPECT_EQ(canvas.TextWidth(GetParam().text), GetParam().width);
}

// A byte counts six pixels, so a double-byte character counts twelve: five of them and two digits
// give 5 * 12 + 2 * 6 = 72.
INSTANTIATE_TEST_SUITE_P(MixedGbk, FontModelExtent,
                         ::testing::Values(ExtentCase{"", 0}, ExtentCase{"abc", 18}, ExtentCase{"采样", 24},
                                           ExtentCase{"采样个数：12", 72},
                                           // a lead byte at the end has no partner: one narrow char
                                           ExtentCase{"a\xB2", 12}));

TEST(FontModel, SystemFontIsSixteenPixelsHighWhateverItsSize) {
  TCanvas canvas;
  canvas.Font().SetName(kSystemFontName);
  // The face changes the height but not the widths, which stay 12 + 12 + 6 = 30. The height of -21
  // asked for further down has no effect on the model either.
  EXPECT_EQ(canvas.TextExtent("股转A").cy, 16);
  EXPECT_EQ(canvas.TextExtent("股转A").cx, 30);
  canvas.Font().SetName("宋体");
  canvas.Font().SetHeight(-21);
  EXPECT_EQ(canvas.TextHeight("股转A"), 12);
}

TEST(Colors, SystemColorsMapToTheSchemeAndPlainColorsStay) {
  // Colours hold red in the low byte, then green, then blue, so 0xC8D0D4 is red D4, green D0, blue
  // C8.
  EXPECT_EQ(ColorToRGB(clRed), 0x0000FF);
  EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFF);
  EXPECT_EQ(ColorToRGB(clWindowText), 0x000000);
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xC8D0D4);
}

TEST(Canvas, RecordsOperationsWithTheirColours) {
  TCanvas canvas;
  canvas.Brush().Color = clYellow;
  canvas.FillRect(RECT{1, 2, 3, 4});
  canvas.Pen().Color = clRed;
  canvas.MoveTo(0, 0);
  canvas.LineTo(5, 5);
  canvas.Font().SetColor(clBlue);
  canvas.TextOut(10, 20, "秒");
  // MoveTo only places the pen and is not recorded, so the fill, the line and the text make three.
  ASSERT_EQ(canvas.Recording().size(), 3u);
  EXPECT_EQ(canvas.Recording()[0].brushColor, clYellow);
  EXPECT_EQ(canvas.Recording()[1].penColor, clRed);
  const TDrawOp& text = canvas.Recording()[2];
  EXPECT_EQ(text.kind, TDrawOp::Kind::Text);
  EXPECT_EQ(text.fontColor, clBlue);
  // One double-byte character drawn at x = 10 ends at 10 + 12, and the pen position moves there
  // too.
  EXPECT_EQ(text.rect.right, 22);
  EXPECT_EQ(canvas.PenPos().x, 22);
  EXPECT_EQ(canvas.DrawnTexts(), std::vector<std::string>{"秒"});
  EXPECT_EQ(canvas.Pixel(0, 0), clNone);
}

TEST(Bitmap, CanvasSetsPixelsAndFloodFillStopsAtTheBorder) {
  TBitmap bitmap(10, 10);
  TCanvas& canvas = bitmap.Canvas();
  canvas.Pen().Color = clBlack;
  // The clear brush leaves the inside of the rectangle white. The brush must be solid again before
  // FloodFill, which paints with it.
  canvas.Brush().Style = TBrushStyle::bsClear;
  canvas.Rectangle(2, 2, 8, 8);
  canvas.Brush().Style = TBrushStyle::bsSolid;
  canvas.Brush().Color = clRed;
  canvas.FloodFill(4, 4, clBlack);
  EXPECT_EQ(bitmap.Pixel(4, 4), clRed);
  EXPECT_EQ(bitmap.Pixel(3, 6), clRed);
  EXPECT_EQ(bitmap.Pixel(2, 2), clBlack);
  EXPECT_EQ(bitmap.Pixel(0, 0), clWhite);  // outside the border
  // Columns run from 0 to 9, so x = 10 lies outside.
  EXPECT_EQ(bitmap.Pixel(10, 0), clNone);
}

TEST(Bitmap, LoadsUncompressedBottomUpFilesAndRefusesTruncatedOnes) {
  // 2 x 2, 24 bit: rows are stored bottom first, each padded to 4 bytes.
  std::string file = "BM";
  // Appends the low n bytes of v, least significant first, as BMP headers store numbers: le(70, 4)
  // adds 46 00 00 00.
  auto le = [&](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) file += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // The pixels start at 14 + 40 = 54, after both headers. Two rows of 6 bytes padded to 8 make 16,
  // so the file has 70 bytes.
  le(70, 4); le(0, 4); le(54, 4);
  le(40, 4); le(2, 4); le(2, 4); le(1, 2); le(24, 2); le(0, 4); le(16, 4); le(0, 4); le(0, 4); le(0, 4); le(0, 4);
  // Pixels are stored blue, green, red. The explicit lengths keep the zero bytes, which would
  // otherwise end the literal.
  const std::string bottom = std::string("\x00\x00\xFF", 3) + std::string("\x00\xFF\x00", 3) + std::string(2, '\0');
  const std::string top = std::string("\xFF\x00\x00", 3) + std::string("\xFF\xFF\xFF", 3) + std::string(2, '\0');
  const std::string path = TestTempFolder() + "vcl_test.bmp";
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // it is loaded.
  std::ofstream(path, std::ios::binary) << file << bottom << top;
  TBitmap bitmap;
  bitmap.LoadFromFile(path);
  ASSERT_EQ(bitmap.Width(), 2);
  EXPECT_EQ(bitmap.Pixel(0, 1), clRed);
  EXPECT_EQ(bitmap.Pixel(1, 1), clLime);
  EXPECT_EQ(bitmap.Pixel(0, 0), clBlue);
  // Reopening replaces the old content: the header still announces 16 bytes of pixels, but 8
  // follow.
  std::ofstream(path, std::ios::binary) << file << bottom;
  EXPECT_THROW(bitmap.LoadFromFile(path), Exception);
  std::remove(path.c_str());
  EXPECT_THROW(bitmap.LoadFromResourceName(nullptr, "nosuchpicture"), EResNotFound);

  // A module's bitmap resources lie in the folder named after its file.
  const std::string folder = GetModuleFileName(nullptr) + ".res";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/btn.bmp", std::ios::binary) << file << bottom << top;
  bitmap.LoadFromResourceName(nullptr, "btn");
  EXPECT_EQ(bitmap.Pixel(1, 1), clLime);
  std::filesystem::remove_all(folder);
}

}  // namespace
