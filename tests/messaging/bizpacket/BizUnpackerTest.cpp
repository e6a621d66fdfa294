// The binary packet reader: values, navigation, and damaged packets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "messaging/BizPacket2Impl.h"
#include "tests/messaging/bizpacket/PacketBytes.h"

namespace {

using packet_test::Bytes;

// Passes the size along with the pointer, so the reader sees exactly the bytes of the vector. The
// vector has to stay alive during the call.
void OpenBytes(TBiz2Unpacker& reader, const std::vector<uint8_t>& bytes) {
  reader.Open(bytes.data(), static_cast<int32_t>(bytes.size()));
}

TBizVariant ValueOf(TBiz2Unpacker& reader, const TBizKey& key) {
  TBizField* field = reader.FieldByName(key);
  return field != nullptr ? field->GetValue() : TBizVariant();
}

// One dataset with a single field of the given descriptor and cells.
std::vector<uint8_t> OneFieldPacket(const std::string& descriptor, int rows, const std::string& cells) {
  // Bytes skips blanks, so the joining space adds nothing to the body. The body size in the header
  // is counted from these converted bytes and so agrees with the cells even when a case gives odd
  // ones.
  const std::vector<uint8_t> body = Bytes(descriptor + " " + cells);
  // Version, dataset count 1, a third byte, the empty dataset name as a lone NUL, then a field
  // count of 1.
  std::vector<uint8_t> packet = Bytes("21 01 03 00  00000001");
  // Rows, body length and return code follow as 32-bit words, high byte first: a body of 10 bytes
  // is written as 00 00 00 0A.
  for (uint32_t v : {static_cast<uint32_t>(rows), static_cast<uint32_t>(body.size()), 0u})
    for (int shift = 24; shift >= 0; shift -= 8) packet.push_back(static_cast<uint8_t>(v >> shift));
  packet.insert(packet.end(), body.begin(), body.end());
  return packet;
}

// Three datasets: the unnamed one with an int and a string over three rows,
// "raw" with a raw field, "none" without fields.
std::vector<uint8_t> SamplePacket() {
  TBiz2Packer packer;
  packer.BeginPack();
  packer.AddIntField("n");
  packer.AddStringField("s", 10);
  for (int row = 0; row < 3; ++row) {
    // The first row is open without a NewRow, so only rows 1 and 2 ask for one. Calling it on row
    // 0 as well would give a fourth row.
    if (row > 0) packer.NewRow();
    packer.FieldByName("n")->SetValue(int32_t{row * 10});
    packer.FieldByName("s")->SetValue("row" + std::to_string(row));
  }
  // The second argument is the dataset's return code; the reader gives it back through
  // GetReturnCode, here 3 and further down -4.
  packer.NewDataset("raw", 3);
  packer.AddRawField("r", 8);
  packer.AddFloatField("f", 3);
  // Three bytes in a field of width 8: the value must come back with its own length and not padded
  // to the width.
  packer.FieldByName("r")->SetValue(std::vector<uint8_t>{1, 2, 3});
  packer.FieldByName("f")->SetValue(-1.25);
  packer.NewDataset("none", -4);
  packer.EndPack();
  return std::vector<uint8_t>(packer.GetPackBuf(), packer.GetPackBuf() + packer.GetPackLen());
}

// A refused packet gives no datasets, return code -1 and a null FieldByName, with Bof and Eof both
// true.
TEST(BizUnpacker, RefusedPacketsLeaveAnEmptyReader) {
  const std::vector<uint8_t> good = Bytes("21 01 03 00  00000000 00000000 00000000 00000000");
  // The first packet is shorter than a header. The other two are whole but carry version bytes 20
  // and 30, on either side of the accepted 21 and 2F.
  for (const auto& bytes : {Bytes("21 01"), Bytes("20 01 03 00  00000000 00000000 00000000 00000000"),
                            Bytes("30 01 03 00  00000000 00000000 00000000 00000000")}) {
    TBiz2Unpacker reader;
    // A good packet is opened first so that the checks show the failed Open dropping the old
    // dataset, not merely a fresh reader being empty.
    OpenBytes(reader, good);
    OpenBytes(reader, bytes);
    EXPECT_EQ(reader.GetDatasetCount(), 0);
    EXPECT_EQ(reader.GetReturnCode(), -1);
    EXPECT_EQ(reader.FieldByName("a"), nullptr);
    EXPECT_TRUE(reader.Bof() && reader.Eof());
  }
  TBiz2Unpacker reader;
  reader.Open(nullptr, 20);
  EXPECT_EQ(reader.GetDatasetCount(), 0);
}

TEST(BizUnpacker, ReadsTheSmallestIntegerPacketInAnyAcceptedVersion) {
  for (const char* version : {"21", "2F"}) {
    TBiz2Unpacker reader;
    // The body is 0x0A bytes: name 'a' and NUL (2), type (1), width (4), one more descriptor byte
    // (1), then the cell '0' and its NUL (2).
    OpenBytes(reader, Bytes(std::string(version) + " 01 03 00  00000001 00000001 0000000A 00000000  61 00 49 00000014 00 30 00"));
    // The reader reports 0x21 for the 2F packet too, so GetVersion is not the byte found in the
    // packet.
    EXPECT_EQ(reader.GetVersion(), 0x21);
    ASSERT_EQ(reader.GetDatasetCount(), 1);
    EXPECT_EQ(reader.GetDatasetName(), "");
    EXPECT_EQ(reader.GetFieldCount(), 1);
    EXPECT_EQ(reader.GetRowCount(), 1);
    EXPECT_EQ(ValueOf(reader, "a"), TBizVariant(int64_t{0}));
    TBizField* field = reader.FieldByName(0);
    EXPECT_EQ(field->GetType(), 'I');
    EXPECT_EQ(field->GetWidth(), 20);
  }
}

TEST(BizUnpacker, CellsConvertByFieldType) {
  // Integers keep their low 32 bits, so 4294967295 becomes -1, and text that is no number gives 0.
  // Currency counts ten-thousandths: 2.50 is 25000, and -900000000000000 becomes
  // -9000000000000000000, which still fits 64 bits. A raw cell goes by its length word, so a 00
  // among its bytes does not end it, and length 0 reads as Null.
  const struct {
    std::string descriptor, cell;
    TBizVariant value;
  } cases[] = {
      {"61 00 49 00000014 00", "'4294967295' 00", TBizVariant(int64_t{-1})},
      {"61 00 49 00000014 00", "'2147483647' 00", TBizVariant(int64_t{2147483647})},
      {"61 00 49 00000014 00", "'abc' 00", TBizVariant(int64_t{0})},
      {"61 00 46 00000018 02", "00", TBizVariant(Currency{0})},
      {"61 00 46 00000018 02", "'2.50' 00", TBizVariant(Currency{25000})},
      {"61 00 46 00000018 02", "'1e300' 00", TBizVariant(Currency{0})},  // beyond the currency's range
      {"61 00 46 00000018 02", "'-1e300' 00", TBizVariant(Currency{0})},
      {"61 00 46 00000018 02", "'-900000000000000' 00", TBizVariant(Currency{-9000000000000000000})},
      {"61 00 53 00000004 00", "'txt' 00", TBizVariant("txt")},
      {"61 00 43 00000001 00", "'Q' 00", TBizVariant("Q")},
      {"61 00 43 00000001 00", "'QZ'", TBizVariant("Q")},  // no NUL to find at the packet's end
      {"61 00 52 00000004 00", "00000000 00", TBizVariant::Null()},
      {"61 00 52 00000004 00", "00000003 00 FF 01 00", TBizVariant(std::vector<uint8_t>{0, 0xFF, 1})},
  };
  for (const auto& c : cases) {
    TBiz2Unpacker reader;
    OpenBytes(reader, OneFieldPacket(c.descriptor, 1, c.cell));
    // Stops at the first packet the reader does not accept, since a value check would then say
    // nothing about conversion.
    ASSERT_EQ(reader.GetDatasetCount(), 1) << c.cell;
    EXPECT_EQ(ValueOf(reader, "a"), c.value) << c.cell;
  }
}

TEST(BizUnpacker, RoundTripsWhatTheWriterWrote) {
  TBiz2Unpacker reader;
  OpenBytes(reader, SamplePacket());
  ASSERT_EQ(reader.GetDatasetCount(), 3);
  // Opening selects the first dataset and its first row, so rows and fields can be read without a
  // SelectDataset or First.
  EXPECT_EQ(reader.GetRowCount(), 3);
  EXPECT_EQ(ValueOf(reader, "s"), TBizVariant("row0"));
  reader.Last();
  EXPECT_EQ(ValueOf(reader, "n"), TBizVariant(int64_t{20}));

  reader.SelectDataset("raw");
  EXPECT_EQ(reader.GetReturnCode(), 3);
  EXPECT_EQ(ValueOf(reader, "r"), TBizVariant(std::vector<uint8_t>{1, 2, 3}));
  // The float was packed as -1.25 and comes back as currency: -1.25 * 10000 = -12500.
  EXPECT_EQ(ValueOf(reader, "f"), TBizVariant(Currency{-12500}));

  reader.SelectDataset(2);
  EXPECT_EQ(reader.GetDatasetName(), "none");
  EXPECT_EQ(reader.GetReturnCode(), -4);
  // A dataset with nothing to stand on is at both ends at once, and Next leaves it there.
  EXPECT_TRUE(reader.Bof() && reader.Eof());
  reader.Next();
  EXPECT_TRUE(reader.Eof());

  // An unknown name leaves the current dataset selected instead of clearing it, while GetDataset
  // reports the miss with nullptr. Names are matched by case, so "Raw" does not find "raw".
  reader.SelectDataset("missing");
  EXPECT_EQ(reader.GetDatasetName(), "none");
  EXPECT_EQ(reader.GetDataset("Raw"), nullptr);
  EXPECT_EQ(reader.GetDataset(3), nullptr);
  ASSERT_NE(reader.GetDataset(0), nullptr);
  EXPECT_EQ(reader.GetDataset(0)->GetRowCount(), 3);
}

TEST(BizUnpacker, NavigationStopsAtBothEnds) {
  TBiz2Unpacker reader;
  OpenBytes(reader, SamplePacket());
  // The steps run on one reader, so each starts where the one before left it and their order
  // matters. Landing on the last row does not set Eof; trying to go beyond it does, and the
  // position stays on row 2. MoveBy(-5) from row 2 aims at -3, is held at 0 and sets Bof. A later
  // move within the rows clears the flag, and First goes to row 0 without setting Bof.
  const struct {
    const char* step;
    std::function<void()> move;
    int recNo;
    bool bof, eof;
  } steps[] = {
      {"Next", [&] { reader.Next(); }, 1, false, false},
      {"Next", [&] { reader.Next(); }, 2, false, false},
      {"Next past the end", [&] { reader.Next(); }, 2, false, true},
      {"MoveBy(-5)", [&] { reader.MoveBy(-5); }, 0, true, false},
      {"Prior at the start", [&] { reader.Prior(); }, 0, true, false},
      {"MoveTo(1)", [&] { reader.MoveTo(1); }, 1, false, false},
      {"MoveBy(9)", [&] { reader.MoveBy(9); }, 2, false, true},
      {"Prior", [&] { reader.Prior(); }, 1, false, false},
      {"MoveBy(0)", [&] { reader.MoveBy(0); }, 1, false, false},
      {"First", [&] { reader.First(); }, 0, false, false},
  };
  for (const auto& s : steps) {
    s.move();
    EXPECT_EQ(reader.RecNo(), s.recNo) << s.step;
    EXPECT_EQ(reader.Bof(), s.bof) << s.step;
    EXPECT_EQ(reader.Eof(), s.eof) << s.step;
    // Row k holds 10 * k in "n", so this shows that the cells follow the position, also after a
    // move that was held at an end.
    EXPECT_EQ(ValueOf(reader, "n"), TBizVariant(int64_t{10 * s.recNo})) << s.step;
  }
}

TEST(BizUnpacker, MissingFieldsGiveTheNullFieldAndDuplicatesTheFirst) {
  TBiz2Unpacker reader;
  // Two fields named "a", a string and an integer, in one row: 8 + 8 descriptor bytes and two
  // cells of 2 bytes make the body length 0x14.
  OpenBytes(reader, Bytes("21 01 03 00  00000002 00000001 00000014 00000000"
                          "  61 00 53 00000001 00  61 00 49 00000014 00  'x' 00 '5' 00"));
  ASSERT_EQ(reader.GetDatasetCount(), 1);
  EXPECT_EQ(ValueOf(reader, "a"), TBizVariant("x"));
  EXPECT_TRUE(reader.FindField("a"));
  EXPECT_FALSE(reader.FindField("A"));
  // A name in the wrong case, the index just past the two fields, and a negative index. All get a
  // usable field with index -1, so only FindField or the index tells a missing field from an empty
  // string.
  for (const TBizKey& key : {TBizKey("A"), TBizKey(2), TBizKey(-1)}) {
    TBizField* field = reader.FieldByName(key);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetName(), "");
    EXPECT_EQ(field->GetIndex(), -1);
    EXPECT_EQ(field->GetType(), 'S');
    EXPECT_EQ(field->GetValue(), TBizVariant(""));
  }
  // The second "a" is hidden from lookup by name and can be reached only by its index.
  EXPECT_EQ(ValueOf(reader, 1), TBizVariant(int64_t{5}));
}

TEST(BizUnpacker, DamageEndsTheParseAndKeepsWhatCameBefore) {
  // A sound dataset with return code 7 and value 1 stands in front of every damaged one; those two
  // numbers later prove that it survived untouched.
  const std::string first = "00  00000001 00000001 0000000A 00000007  61 00 49 00000014 00 '1' 00";
  // Most cases break one thing and keep the rest consistent. In the raw cases the body length is
  // right (8 + 4 + 3 + 1 = 0x10), so only the length word inside the cell can give the damage
  // away. The huge counts must be turned down against the size of the body, and FFFFFFF0 is -16
  // when read as a signed length.
  const struct {
    const char* damage;
    std::string second;
  } cases[] = {
      {"body one byte too large", "'b' 00  00000001 00000001 0000000B 00000000  61 00 49 00000014 00 '2' 00"},
      {"body one byte too small", "'b' 00  00000001 00000001 00000009 00000000  61 00 49 00000014 00 '2' 00"},
      {"raw longer than its width", "'b' 00  00000001 00000001 00000010 00000000  72 00 52 00000002 00 00000003 'abc' 00"},
      {"negative raw length", "'b' 00  00000001 00000001 0000000D 00000000  72 00 52 00000002 00 FFFFFFFF 00"},
      {"name without NUL", "'bbbb'"},
      {"header cut short", "'b' 00  00000001 00000001"},
      {"field count beyond the body", "'b' 00  7FFFFFFF 00000001 0000000A 00000000  61 00 49 00000014 00 '2' 00"},
      {"row count beyond the body", "'b' 00  00000001 7FFFFFFF 0000000A 00000000  61 00 49 00000014 00 '2' 00"},
      {"negative row count", "'b' 00  00000000 FFFFFFFF 00000000 00000000"},
      {"negative body length", "'b' 00  00000000 00000000 FFFFFFF0 00000000"},
  };
  for (const auto& c : cases) {
    TBiz2Unpacker reader;
    // The count byte promises two datasets, so the reader does go on to the damaged one.
    OpenBytes(reader, Bytes("21 02 03 " + first + " " + c.second));
    EXPECT_EQ(reader.GetDatasetCount(), 1) << c.damage;
    EXPECT_EQ(reader.GetReturnCode(), 7) << c.damage;
    EXPECT_EQ(ValueOf(reader, "a"), TBizVariant(int64_t{1})) << c.damage;
    EXPECT_EQ(reader.GetDataset("b"), nullptr) << c.damage;
  }
}

TEST(BizUnpacker, RowsWithoutFieldsAreReadWithoutCells) {
  TBiz2Unpacker reader;
  // 7FFFFFFF rows with an empty body are accepted here because rows without fields need no bytes.
  // The same row count with one field is treated as damage in the test above.
  OpenBytes(reader, Bytes("21 01 03 'e' 00  00000000 7FFFFFFF 00000000 00000009"));
  ASSERT_EQ(reader.GetDatasetCount(), 1);
  EXPECT_EQ(reader.GetRowCount(), 0x7FFFFFFF);
  EXPECT_EQ(reader.GetReturnCode(), 9);
  EXPECT_FALSE(reader.Bof() || reader.Eof());
  reader.Last();
  // Rows count from 0, so the last of 0x7FFFFFFF rows is 0x7FFFFFFE and the position still fits a
  // signed 32-bit integer.
  EXPECT_EQ(reader.RecNo(), 0x7FFFFFFE);
  EXPECT_EQ(reader.FieldByName(0)->GetIndex(), -1);
}

TEST(BizUnpacker, EveryTruncationOfAPacketIsSurvived) {
  const std::vector<uint8_t> packet = SamplePacket();
  TBiz2Unpacker reader;
  // The upper bound is included, so the last round opens the whole packet. One reader serves all
  // rounds, and each Open has to replace what the previous cut left behind.
  for (size_t length = 0; length <= packet.size(); ++length) {
    // A copy of exactly that length, so a read past it is caught by the sanitizer.
    const std::vector<uint8_t> cut(packet.begin(), packet.begin() + static_cast<long>(length));
    OpenBytes(reader, cut);
    EXPECT_LE(reader.GetDatasetCount(), 3);
    for (int i = 0; i < reader.GetDatasetCount(); ++i) {
      reader.SelectDataset(i);
      // Next sets Eof only when it is called on the last row, so this loop visits each row once
      // and is skipped for a dataset without rows.
      for (reader.First(); !reader.Eof(); reader.Next()) ValueOf(reader, 0);
    }
  }
  // Looks at the last round, the uncut packet: the damaged ones before it must not have spoiled
  // the reader.
  EXPECT_EQ(reader.GetDatasetCount(), 3);
}

TEST(BizUnpacker, DatasetsBeyondTheDeclaredCountAreNotRead) {
  std::vector<uint8_t> packet = SamplePacket();
  // Byte 1 is the dataset count. The bytes of the third dataset stay in the packet, but the reader
  // stops at the count.
  packet[1] = 2;
  TBiz2Unpacker reader;
  OpenBytes(reader, packet);
  EXPECT_EQ(reader.GetDatasetCount(), 2);
  EXPECT_EQ(reader.GetDataset("none"), nullptr);
}

}  // namespace
