/*
 * Checks the frame layer. TFrameSplitter cuts a byte stream at each SendOK delimiter however the
 * reads are chunked. EncodeFrame and DecodeFrameBody add and check a 4-byte little-endian length
 * followed by a zlib stream when compression is on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/UFraming.h"
#include "support/TestSupport.h"

namespace {

// The last chunk may be shorter; substr clamps it at the end of the stream.
std::vector<std::string> FeedInChunks(TFrameSplitter& splitter, std::string_view stream,
                                      size_t chunk) {
  std::vector<std::string> bodies;
  for (size_t at = 0; at < stream.size(); at += chunk)
    splitter.Feed(stream.substr(at, chunk),
                  [&](std::string_view body) { bodies.emplace_back(body); });
  return bodies;
}

}  // namespace

TEST(FrameSplitter, DeliversEveryBodyOnceWholeWhateverTheReadBoundaries) {
  // Empty bodies, a body holding most of a delimiter, binary bytes.
  const std::vector<std::string> expected = {"hello", "", "SendO", std::string("\0\x01S", 3),
                                             "endOK", "x"};
  std::string stream;
  // Every body, including the empty ones, is followed by the six-byte delimiter, so the stream
  // ends on a boundary.
  for (const auto& body : expected) stream += body + "SendOK";
  // Chunk sizes 5, 6 and 7 split the delimiter at shifting points, and size 1 splits it at every
  // point.
  for (size_t chunk : {1u, 2u, 3u, 5u, 6u, 7u, 11u, 1000u}) {
    TFrameSplitter splitter;
    EXPECT_EQ(FeedInChunks(splitter, stream, chunk), expected) << "chunk " << chunk;
    // Nothing is left over, because the stream ends with a delimiter.
    EXPECT_EQ(splitter.Buffered(), 0u);
  }
}

TEST(FrameSplitter, KeepsAnUnfinishedBodyUntilItsDelimiter) {
  TFrameSplitter splitter;
  std::vector<std::string> bodies;
  auto sink = [&](std::string_view body) { bodies.emplace_back(body); };
  splitter.Feed("abcSen", sink);
  EXPECT_TRUE(bodies.empty());
  // All six bytes stay buffered: "Sen" may start a delimiter, so "abc" is not yet known to be a
  // whole body.
  EXPECT_EQ(splitter.Buffered(), 6u);
  splitter.Feed("dOKde", sink);
  splitter.Feed("fSendOKgh", sink);
  EXPECT_EQ(bodies, (std::vector<std::string>{"abc", "def"}));
  // "gh" waits for a delimiter that has not arrived yet.
  EXPECT_EQ(splitter.Buffered(), 2u);
}

TEST(FrameSplitter, DiscardsABodyLongerThanTheCapAndCarriesOn) {
  for (size_t chunk : {1u, 4u, 100u}) {
    TFrameSplitter splitter(10);
    std::vector<std::string> bodies;
    size_t dropped = 0;
    // The 25-byte body exceeds the cap of 10, so it is dropped and counted, and splitting resumes
    // after its delimiter.
    std::string stream = "shortSendOK" + std::string(25, 'z') + "SendOK" + "nextSendOK";
    for (size_t at = 0; at < stream.size(); at += chunk)
      dropped += splitter.Feed(std::string_view(stream).substr(at, chunk),
                               [&](std::string_view body) { bodies.emplace_back(body); });
    EXPECT_EQ(bodies, (std::vector<std::string>{"short", "next"})) << "chunk " << chunk;
    EXPECT_EQ(dropped, 1u);
    // The buffer stays bounded at no more than 15 bytes, the cap plus five.
    EXPECT_LE(splitter.Buffered(), 15u);
  }
}

TEST(FrameCodec, CompressedFrameIsLengthThenZlibThenDelimiter) {
  std::string body(1000, 'a');
  std::string frame = EncodeFrame(body, true);
  ASSERT_GT(frame.size(), 10u);
  // e8030000 is 1000 as a 32-bit little-endian length, followed by the zlib header bytes 78 9c.
  EXPECT_EQ(ToHex(frame.substr(0, 6)),
            "e80300"
            "00"
            "789c");  // 1000 LE, zlib default level
  EXPECT_EQ(frame.substr(frame.size() - 6), "SendOK");
  EXPECT_LT(frame.size(), body.size());

  std::string decoded, error;
  ASSERT_TRUE(
      DecodeFrameBody(std::string_view(frame).substr(0, frame.size() - 6), true, decoded, error));
  EXPECT_EQ(decoded, body);

  EXPECT_EQ(EncodeFrame("plain", false), "plainSendOK");
  EXPECT_EQ(EncodeFrame("", true), "SendOK");  // an empty body is sent unchanged
}

TEST(FrameCodec, ShortFramesPassUncompressedSoTheKeepAliveGetsThrough) {
  std::string body, error;
  for (std::string frame : {std::string(""), std::string("\r"), std::string("abc")}) {
    // Frames of 0, 1 and 3 bytes are shorter than the 4-byte length and come back unchanged.
    ASSERT_TRUE(DecodeFrameBody(frame, true, body, error));
    EXPECT_EQ(body, frame);
  }
}

TEST(FrameCodec, RefusesBodiesThatDoNotInflateToTheirStatedLength) {
  std::string good = EncodeFrame("some text worth sending", true);
  good.resize(good.size() - 6);
  std::string truncated = good.substr(0, good.size() - 3);
  std::string wrongLength = good;
  // The stated length is now one more than the inflated size.
  wrongLength[0] = static_cast<char>(wrongLength[0] + 1);
  std::string garbage = std::string("\x05\x00\x00\x00", 4) + "not zlib at all";
  // A stated length of 0x7fffffff must be refused.
  std::string overCap = std::string("\xff\xff\xff\x7f", 4) + good.substr(4);
  for (const auto& frame : {truncated, wrongLength, garbage, overCap}) {
    std::string body = "untouched", error;
    EXPECT_FALSE(DecodeFrameBody(frame, true, body, error)) << ToHex(frame);
    EXPECT_FALSE(error.empty());
  }
}
