/*
 * Checks the byte layouts of the wire formats: envelopes, price message headers, tick records,
 * trade results, password changes, and history requests and replies. Each test encodes a value and
 * compares its bytes with hex built by hand. It then decodes the bytes back and feeds short, long
 * or altered input that must be refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "protocol/UEnvelope.h"
#include "protocol/UHistoryWire.h"
#include "protocol/UTickWire.h"
#include "protocol/UTradeWire.h"
#include "support/TestSupport.h"

namespace {
std::string Bytes(std::string_view hex) {
  auto v = FromHex(hex);
  return std::string(v.begin(), v.end());
}
std::string Double(double d) {
  std::string s(8, '\0');
  // Copies the double's eight bytes in host byte order.
  std::memcpy(s.data(), &d, 8);
  return s;
}
}  // namespace

TEST(Envelope, LayoutAndShortBodies) {
  std::string body = EncodeEnvelope(0x01020304, 0xFFFF, "xy");
  // The tag is 4 bytes little-endian and the code 2 bytes, followed by the payload as is.
  EXPECT_EQ(ToHex(body), "04030201ffff7879");
  TEnvelope env;
  ASSERT_TRUE(DecodeEnvelope(body, env));
  EXPECT_EQ(env.Tag, 0x01020304u);
  EXPECT_EQ(env.Code, 0xFFFF);
  EXPECT_EQ(env.Payload, "xy");

  // Six bytes is the smallest envelope: 65 00 is code 101 and the payload is empty. Five bytes are
  // refused.
  ASSERT_TRUE(DecodeEnvelope(Bytes("000000006500"), env));  // exactly a header
  EXPECT_EQ(env.Code, 101);
  EXPECT_TRUE(env.Payload.empty());
  EXPECT_FALSE(DecodeEnvelope(Bytes("0000000065"), env));
  EXPECT_FALSE(DecodeEnvelope("\r", env));
}

TEST(PriceMessage, FiveByteHeader) {
  std::string body = EncodePriceMessage(kTickMessageCode, "p");
  // Code 401 is written as 91 01, followed by three zero bytes and then the payload 'p'.
  EXPECT_EQ(ToHex(body), "910100000070");
  TPriceMessage message;
  // The decoder does not check the three bytes after the code, so aa bb cc is accepted.
  ASSERT_TRUE(DecodePriceMessage(Bytes("9101aabbcc"), message));
  EXPECT_EQ(message.Code, 401);
  EXPECT_TRUE(message.Payload.empty());
  EXPECT_FALSE(DecodePriceMessage(Bytes("91010000"), message));
}

TEST(TickWire, RecordLayout) {
  TTickRecord tick{"XAUUSD", 1.5, 2.5, 3.5, 0.5, 0x11223344, 1};
  uint8_t out[kTickRecordSize];
  EncodeTickRecord(tick, out);
  // The symbol is padded with NULs to 8 bytes, then come four doubles, a 4-byte little-endian time
  // and one direction byte, 45 bytes in all.
  std::string expected = std::string("XAUUSD\0\0", 8) + Double(1.5) + Double(2.5) + Double(3.5) +
                         Double(0.5) + Bytes("44332211") + Bytes("01");
  EXPECT_EQ(ToHex(out, sizeof out), ToHex(expected));

  TTickRecord back;
  DecodeTickRecord(out, back);
  EXPECT_EQ(back.Symbol, "XAUUSD");
  EXPECT_EQ(back.Bid, 1.5);
  EXPECT_EQ(back.Ask, 2.5);
  EXPECT_EQ(back.High, 3.5);
  EXPECT_EQ(back.Low, 0.5);
  EXPECT_EQ(back.Time, 0x11223344);
  EXPECT_EQ(back.Direction, 1);
}

TEST(TickWire, SymbolIsCutAtNulOrEightCharacters) {
  struct Case {
    std::string symbol, decoded;
  } cases[] = {{"AB", "AB"}, {"EURUSD12", "EURUSD12"}, {"LONGSYMBOL", "LONGSYMB"}};
  for (const auto& c : cases) {
    uint8_t out[kTickRecordSize];
    EncodeTickRecord(TTickRecord{c.symbol, 1, 1, 1, 1, 0, 0}, out);
    TTickRecord back;
    DecodeTickRecord(out, back);
    EXPECT_EQ(back.Symbol, c.decoded);
  }
  uint8_t raw[kTickRecordSize] = {'A', 0, 'B'};  // text stops at the first NUL
  TTickRecord back;
  DecodeTickRecord(raw, back);
  EXPECT_EQ(back.Symbol, "A");
}

TEST(TickWire, PayloadMustBeWholeRecords) {
  std::vector<TTickRecord> ticks = {{"A", 1, 2, 3, 4, 5, 0}, {"B", 6, 7, 8, 9, 10, 2}};
  std::string payload = EncodeTickPayload(ticks);
  // Two 45-byte records make 90 bytes. Empty input and any size that is not a multiple of 45 are
  // refused.
  ASSERT_EQ(payload.size(), 90u);
  std::vector<TTickRecord> back;
  ASSERT_TRUE(DecodeTickPayload(payload, back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].Symbol, "B");
  EXPECT_EQ(back[1].Direction, 2);
  for (size_t n : {0u, 44u, 46u, 89u})
    EXPECT_FALSE(DecodeTickPayload(std::string(n, 'A'), back)) << n;
}

TEST(TradeWire, TradeResultLayout) {
  std::string payload = EncodeTradeResult({"B0001", 1234.5, kTradeStatusExecuted, 7});
  // A 12-byte NUL-padded bill id, the price, status 5001 as 89 13 and code 7 as 07 00, 24 bytes in
  // all.
  EXPECT_EQ(ToHex(payload), ToHex(std::string("B0001\0\0\0\0\0\0\0", 12) + Double(1234.5) +
                                  Bytes("8913") + Bytes("0700")));
  TTradeResult back;
  ASSERT_TRUE(DecodeTradeResult(payload, back));
  EXPECT_EQ(back.BillId, "B0001");
  EXPECT_EQ(back.Price, 1234.5);
  EXPECT_EQ(back.Status, 5001);
  EXPECT_EQ(back.Code, 7);
  // A bill id of twelve characters keeps its terminator on the wire.
  ASSERT_TRUE(DecodeTradeResult(EncodeTradeResult({"123456789012", 0, 0, 0}), back));
  // The last of the 12 bytes is kept for the NUL, so a 12-character id loses its final character.
  EXPECT_EQ(back.BillId, "12345678901");
  EXPECT_FALSE(DecodeTradeResult(payload.substr(1), back));
  // Only exactly 24 bytes decode; one byte fewer or one more is refused.
  EXPECT_FALSE(DecodeTradeResult(payload + "x", back));
}

TEST(TradeWire, PasswordChangeLayout) {
  std::string payload = EncodePasswordChange({"8800123", 0, "0123456789abcdef"});
  ASSERT_EQ(payload.size(), 41u);
  EXPECT_EQ(payload.substr(0, 8), std::string("8800123\0", 8));
  EXPECT_EQ(payload[20], '\0');
  // The 16-character password starts at byte 21 and keeps its terminator within 17 bytes. A
  // 40-byte payload is refused.
  EXPECT_EQ(payload.substr(21, 17), std::string("0123456789abcdef\0", 17));
  TPasswordChange back;
  ASSERT_TRUE(DecodePasswordChange(payload, back));
  EXPECT_EQ(back.CustId, "8800123");
  EXPECT_EQ(back.NewPassword, "0123456789abcdef");
  EXPECT_FALSE(DecodePasswordChange(payload.substr(0, 40), back));
}

TEST(HistoryWire, RequestLayout) {
  std::string message = EncodeHistoryRequest({"XAGUSD", 30, 3, 8});
  // 152 bytes: code 100 as a 4-byte little-endian value, the symbol at offset 72, then period 30,
  // digits 3 and the last field 8 as 32-bit values from offset 84. Every other byte is zero.
  ASSERT_EQ(message.size(), 152u);
  std::string expected(152, '\0');
  expected.replace(0, 4, Bytes("64000000"));
  expected.replace(4 + 68, 6, "XAGUSD");
  expected.replace(4 + 80, 12,
                   Bytes("1e000000"
                         "03000000"
                         "08000000"));
  EXPECT_EQ(ToHex(message), ToHex(expected));

  THistoryRequest back;
  ASSERT_TRUE(DecodeHistoryRequest(message, back));
  EXPECT_EQ(back.DSymbol, "XAGUSD");
  EXPECT_EQ(back.Period, 30);
  EXPECT_EQ(back.Digits, 3);
  EXPECT_FALSE(DecodeHistoryRequest(message.substr(0, 151), back));
  std::string wrongCode = message;
  // Decoding checks the leading code, so 99 in place of 100 is refused.
  wrongCode[0] = 99;
  EXPECT_FALSE(DecodeHistoryRequest(wrongCode, back));
}

TEST(HistoryWire, ReplyBarsAndTrailingBytes) {
  std::vector<THistoryBar> bars = {{1000, 1, 0.5, 2, 1.5, 0x0102030405060708ull},
                                   {2000, 3, 2.5, 4, 3.5, 0}};
  std::string message = EncodeHistoryReply({"ELEVENCHARS", 1440, 2, 8}, bars);
  // A 148-byte header followed by two bars of 44 bytes each; a bar is a 32-bit time, four doubles
  // and a 64-bit value.
  ASSERT_EQ(message.size(), 148u + 88u);
  EXPECT_EQ(ToHex(message.substr(148, 12)), "e8030000" + ToHex(Double(1)));

  THistoryReply reply;
  // The three trailing bytes are too few for another bar and are ignored.
  ASSERT_TRUE(DecodeHistoryReply(message + "abc", reply));
  EXPECT_EQ(reply.Header.DSymbol, "ELEVENCHARS");
  EXPECT_EQ(reply.Header.Period, 1440);
  ASSERT_EQ(reply.Bars.size(), 2u);
  EXPECT_EQ(reply.Bars[0].Extra, 0x0102030405060708ull);
  EXPECT_EQ(reply.Bars[1].Time, 2000u);
  EXPECT_EQ(reply.Bars[1].Low, 2.5);
  EXPECT_EQ(reply.Bars[1].High, 4);
  EXPECT_EQ(reply.Bars[1].Close, 3.5);

  // A header alone decodes as a reply with no bars, while one byte short of the header is refused.
  ASSERT_TRUE(DecodeHistoryReply(message.substr(0, 148), reply));
  EXPECT_TRUE(reply.Bars.empty());
  EXPECT_FALSE(DecodeHistoryReply(message.substr(0, 147), reply));
}
