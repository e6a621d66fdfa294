// The binary packet writer, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "messaging/BizPacket2Impl.h"
#include "platform/rtl/SysUtils.h"
#include "tests/messaging/bizpacket/PacketBytes.h"

namespace {

using packet_test::Bytes;
using packet_test::Dump;

std::string Packed(const std::function<void(TBiz2Packer&)>& fill) {
  TBiz2Packer packer;
  packer.BeginPack();
  fill(packer);
  packer.EndPack();
  return Dump(packer.GetPackBuf(), static_cast<size_t>(packer.GetPackLen()));
}

TEST(BizPacker, SmallPacketsByteForByte) {
  const struct {
    const char* name;
    std::function<void(TBiz2Packer&)> fill;
    std::string expected;
  } cases[] = {
      {"empty packet", [](TBiz2Packer&) {}, "21 01 03 00  00000000 00000000 00000000 00000000"},
      {"one int field, no value", [](TBiz2Packer& p) { p.AddIntField("a"); },
       "21 01 03 00  00000001 00000001 0000000A 00000000  61 00 49 00000014 00  30 00"},
      {"float with scale 2",
       [](TBiz2Packer& p) {
         p.AddFloatField("f", 2);
         p.FieldByName("f")->SetValue(2.5);
         p.NewRow();
         p.FieldByName(0)->SetValue("not a number");
       },
       "21 01 03 00  00000001 00000002 00000012 00000000  66 00 46 00000018 02  '2.50' 00 '0.00' 00"},
      {"string and raw, unset then set",
       [](TBiz2Packer& p) {
         p.AddStringField("s", 8);
         p.AddRawField("r", 4);
         p.NewRow();
         p.FieldByName("s")->SetValue("xy");
         p.FieldByName("r")->SetValue(std::vector<uint8_t>{0xAB, 0x00, 0xCD});
       },
       "21 01 03 00  00000002 00000002 00000021 00000000  73 00 53 00000008 00  72 00 52 00000004 00"
       "  00  00000000 00  'xy' 00  00000003 AB 00 CD 00"},
      {"raw longer than its width is written in full",
       [](TBiz2Packer& p) {
         p.AddRawField("r", 2);
         p.FieldByName("r")->SetValue(std::vector<uint8_t>{1, 2, 3});
       },
       "21 01 03 00  00000001 00000001 00000010 00000000  72 00 52 00000002 00  00000003 01 02 03 00"},
      {"integer conversions",
       [](TBiz2Packer& p) {
         p.AddIntField("i");
         p.FieldByName("i")->SetValue(int32_t{-7});
         p.NewRow();
         p.FieldByName("i")->SetValue(" 42 ");
         p.NewRow();
         p.FieldByName("i")->SetValue("4x");
         p.NewRow();
         p.FieldByName("i")->SetValue(2.6);
         p.NewRow();
         p.FieldByName("i")->SetValue(int64_t{1} << 40);
       },
       "21 01 03 00  00000001 00000005 00000014 00000000  69 00 49 00000014 00"
       "  '-7' 00 '42' 00 '0' 00 '3' 00 '0' 00"},
      {"new dataset right after begin keeps the unnamed one",
       [](TBiz2Packer& p) { p.NewDataset("x", 5); },
       "21 02 03 00  00000000 00000000 00000000 00000000  'x' 00  00000000 00000000 00000000 00000005"},
      {"return code set on the open dataset only",
       [](TBiz2Packer& p) {
         p.NewDataset("x", 5);
         p.SetReturnCode(-2);
       },
       "21 02 03 00  00000000 00000000 00000000 00000000  'x' 00  00000000 00000000 00000000 FFFFFFFE"},
      {"values are emptied after each row",
       [](TBiz2Packer& p) {
         p.AddStringField("s", 4);
         p.AddIntField("i");
         p.FieldByName("s")->SetValue("v");
         p.FieldByName("i")->SetValue(int32_t{9});
         p.NewRow();
       },
       "21 01 03 00  00000002 00000002 00000017 00000000  73 00 53 00000004 00  69 00 49 00000014 00"
       "  'v' 00 '9' 00  00 '0' 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(Packed(c.fill), Dump(Bytes(c.expected))) << c.name;
}

TEST(BizPacker, NamesAreCutButFieldsAreFoundByTheirWholeName) {
  const std::string datasetName(40, 'd');
  const std::string fieldName(70, 'f');
  TBiz2Packer packer;
  packer.BeginPack();
  packer.NewDataset(datasetName, 0);
  packer.AddStringField(fieldName, 1);
  TBizField* field = packer.FieldByName(fieldName);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetName(), fieldName);
  EXPECT_EQ(packer.FieldByName(fieldName.substr(0, 64)), nullptr);
  EXPECT_EQ(packer.FieldByName(1), nullptr);
  EXPECT_EQ(packer.FieldByName(-1), nullptr);
  packer.EndPack();
  const std::string expected = "21 02 03 00  00000000 00000000 00000000 00000000  '" + datasetName.substr(0, 32) +
                               "' 00  00000001 00000001 00000048 00000000  '" + fieldName.substr(0, 64) +
                               "' 00 53 00000001 00  00";
  EXPECT_EQ(Dump(packer.GetPackBuf(), static_cast<size_t>(packer.GetPackLen())), Dump(Bytes(expected)));
}

TEST(BizPacker, ThirtyThirdDatasetIsRefusedSilently) {
  TBiz2Packer packer;
  packer.BeginPack();
  for (int i = 1; i < 32; ++i) packer.NewDataset("d", i);
  const int32_t before = packer.GetPackLen();
  packer.NewDataset("extra", 99);
  EXPECT_EQ(packer.GetPackLen(), before);
  packer.SetReturnCode(7);
  packer.EndPack();
  EXPECT_EQ(packer.GetPackBuf()[1], 32);
  // The 32nd dataset, last in the packet, took the return code.
  EXPECT_EQ(Dump(packer.GetPackBuf() + packer.GetPackLen() - 4, 4), "00 00 00 07");
}

TEST(BizPacker, UnsupportedTypeRaisesAndWritesNothing) {
  TBiz2Packer packer;
  packer.BeginPack();
  for (char type : {'C', 'i', 'X', '\0'}) {
    const int32_t before = packer.GetPackLen();
    try {
      packer.AddField("a", type, 1, 0);
      ADD_FAILURE() << "type " << int(type) << " accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), Format("Not support field type \"%c\".", type));
    }
    EXPECT_EQ(packer.GetPackLen(), before);
  }
  packer.EndPack();
  EXPECT_EQ(Dump(packer.GetPackBuf(), 20), Dump(Bytes("21 01 03 00  00000000 00000000 00000000 00000000")));
}

TEST(BizPacker, ReusedWriterStartsAgainAndGrowsForLargeRows) {
  TBiz2Packer packer;
  packer.BeginPack();
  packer.AddRawField("r", 100000);
  packer.FieldByName("r")->SetValue(std::vector<uint8_t>(50000, 0x5A));
  packer.NewRow();
  packer.FieldByName("r")->SetValue(std::vector<uint8_t>(30000, 0xA5));
  packer.EndPack();
  EXPECT_EQ(packer.GetPackLen(), 20 + 8 + 2 * 5 + 80000);
  EXPECT_EQ(packer.GetPackBuf()[packer.GetPackLen() - 2], 0xA5);

  packer.BeginPack();
  packer.AddIntField("a");
  packer.EndPack();
  EXPECT_EQ(Dump(packer.GetPackBuf(), static_cast<size_t>(packer.GetPackLen())),
            Dump(Bytes("21 01 03 00  00000001 00000001 0000000A 00000000  61 00 49 00000014 00  30 00")));
}

TEST(BizPacker, NothingIsWrittenOutsideAnOpenPacket) {
  TBiz2Packer packer;
  EXPECT_EQ(packer.GetPackLen(), 0);
  packer.SetReturnCode(1);
  packer.AddIntField("a");
  packer.NewRow();
  EXPECT_EQ(packer.GetPackLen(), 0);
  packer.BeginPack();
  packer.EndPack();
  packer.NewRow();
  packer.EndPack();
  EXPECT_EQ(packer.GetPackLen(), 20);
}

}  // namespace
