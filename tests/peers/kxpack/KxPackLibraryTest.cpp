// The quote-packet library through its ordinal exports: building, packing,
// loading and reading a packet, and the calls it refuses.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "messaging/Packetx.h"
#include "peers/kxpack/kxPack.h"

namespace {

class Packet {
 public:
  Packet() : Handle(kx_ordinal_1()) {}
  ~Packet() { kx_ordinal_2(Handle); }
  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;

  std::string Packed() {
    int length = kx_ordinal_5(Handle);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '?');
    kx_ordinal_6(Handle, text.data());
    EXPECT_EQ(text.back(), '\0') << "the length counts the NUL";
    text.pop_back();
    return text;
  }
  std::string Text(int column) {
    const char* text = nullptr;
    return kx_ordinal_33(Handle, column, &text) == 0 ? std::string(text) : std::string("<failed>");
  }
  TKxPacketHandle Handle;
};

// A request as the engine builds it: two columns, one row per security.
void BuildRequest(Packet& p, const std::vector<std::pair<std::string, std::string>>& rows) {
  kx_ordinal_16(p.Handle, "c_market_no");
  kx_ordinal_16(p.Handle, "vc_report_code");
  for (const auto& [market, code] : rows) {
    ASSERT_NE(kx_ordinal_18(p.Handle), 0);
    ASSERT_NE(kx_ordinal_22(p.Handle, 0, market.c_str(), static_cast<int>(market.size())), 0);
    ASSERT_NE(kx_ordinal_22(p.Handle, 1, code.c_str(), static_cast<int>(code.size())), 0);
  }
}

TEST(KxPackLibrary, PackedTextIsTheTextTablePacket) {
  Packet p;
  BuildRequest(p, {{"j", "830001"}, {"j", "830002"}});
  const std::string packed = p.Packed();
  EXPECT_EQ(packed, std::string("    2\x01         2\x01" "c_market_no\x01vc_report_code\x01j\x01" "830001\x01j\x01"
                                "830002\x01"));
  TUnPackEx reader;
  reader.Unpack(packed);
  EXPECT_EQ(reader.RowCount(), 2);
}

TEST(KxPackLibrary, LoadedTextIsWalkedRowByRow) {
  Packet writer;
  BuildRequest(writer, {{"j", "830001"}, {"j", "830002"}, {"h", "430003"}});
  Packet reader;
  ASSERT_EQ(kx_ordinal_4(reader.Handle, writer.Packed().c_str()), 0);
  const int code = kx_ordinal_13(reader.Handle, "vc_report_code");
  const int market = kx_ordinal_13(reader.Handle, "c_market_no");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(kx_ordinal_13(reader.Handle, "VC_REPORT_CODE"), -1);

  std::vector<std::string> keys;
  for (int more = kx_ordinal_7(reader.Handle); !kx_ordinal_11(reader.Handle); more = kx_ordinal_9(reader.Handle)) {
    EXPECT_NE(more, 0);
    keys.push_back(reader.Text(code) + reader.Text(market));
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"830001j", "830002j", "430003h"}));
  EXPECT_EQ(kx_ordinal_9(reader.Handle), 0) << "no row after the end";
  EXPECT_EQ(reader.Text(code), "<failed>");
}

TEST(KxPackLibrary, NumbersAreReadAsReals) {
  TPackEx reply;
  reply.BeginSection(2, 1);
  reply.AddField("en_last_price");
  reply.AddField("c_stop_flag");
  reply.AddValue("12.345");
  reply.AddValue("N");
  Packet p;
  ASSERT_EQ(kx_ordinal_4(p.Handle, reply.Buffer()), 0);
  double value = -1;
  EXPECT_NE(kx_ordinal_30(p.Handle, 0, &value), 0);
  EXPECT_DOUBLE_EQ(value, 12.345);
  value = -1;
  EXPECT_EQ(kx_ordinal_30(p.Handle, 1, &value), 0) << "text that is no number";
  EXPECT_EQ(kx_ordinal_30(p.Handle, 2, &value), 0) << "no such column";
  EXPECT_EQ(value, -1);
}

TEST(KxPackLibrary, RefusedValuesAndCalls) {
  Packet p;
  kx_ordinal_16(p.Handle, "a");
  EXPECT_EQ(kx_ordinal_22(p.Handle, 0, "x", 1), 0) << "no row yet";
  ASSERT_NE(kx_ordinal_18(p.Handle), 0);
  struct Case {
    int column;
    std::string text;
  } refused[] = {{1, "x"}, {-1, "x"}, {0, std::string("a\x01" "b")}, {0, std::string("a\0b", 3)}};
  for (const Case& c : refused)
    EXPECT_EQ(kx_ordinal_22(p.Handle, c.column, c.text.data(), static_cast<int>(c.text.size())), 0) << c.column;
  EXPECT_NE(kx_ordinal_22(p.Handle, 0, "okay", 2), 0);
  EXPECT_EQ(p.Packed(), std::string("    1\x01         1\x01" "a\x01ok\x01"));
}

TEST(KxPackLibrary, UnreadableTextLeavesAnEmptyPacket) {
  Packet p;
  for (const char* text : {"", "garbage", "    2\x01         5\x01" "a\x01"}) {
    EXPECT_EQ(kx_ordinal_4(p.Handle, text), -1) << text;
    EXPECT_EQ(kx_ordinal_7(p.Handle), 0);
    EXPECT_NE(kx_ordinal_11(p.Handle), 0);
  }
}

TEST(KxPackLibrary, AFreedOrUnknownHandleFailsEveryCall) {
  TKxPacketHandle gone;
  {
    Packet p;
    gone = p.Handle;
  }
  for (TKxPacketHandle h : {gone, TKxPacketHandle{0}, TKxPacketHandle{-7}}) {
    EXPECT_EQ(kx_ordinal_4(h, "x"), -1);
    EXPECT_EQ(kx_ordinal_5(h), 0);
    EXPECT_EQ(kx_ordinal_18(h), 0);
    EXPECT_EQ(kx_ordinal_13(h, "a"), -1);
    EXPECT_NE(kx_ordinal_11(h), 0);
    kx_ordinal_2(h);  // harmless
  }
}

}  // namespace
