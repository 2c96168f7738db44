// Text conversion, web addresses, the icon reader and message boxes without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "sys/video/icon_file.h"
#include "sys/video/message_box.h"
#include "sys/video/open_url.h"
#include "sys/video/text_1252.h"

namespace {

// The same pair is checked in both directions, so the conversion must round-trip: every byte of
// cp, including the ones from the 0x80 row, has exactly one UTF-8 form in utf8, and that form
// converts back to the same byte.
TEST(Text1252, ConvertsBothWays) {
  // "Excediendo el máximo de alocatación" as the engine stores it, and a few of the 0x80 row.
  std::string cp = "m\xE1ximo \x80 \x93x\x94 \x9F";
  // Plain ASCII bytes stay single bytes, while each high byte of cp becomes a two- or three-byte
  // sequence here; the spaces between the pieces line the two strings up.
  std::string utf8 = "m\xC3\xA1ximo \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D \xC5\xB8";
  EXPECT_EQ(video::utf8FromWindows1252(cp), utf8);
  EXPECT_EQ(video::windows1252FromUtf8(utf8), cp);
}

// Conversion to Windows-1252 is lossy. Anything with no byte, or any input that is not valid
// UTF-8, simply vanishes rather than turning into a replacement byte, and the ASCII around it
// survives.
TEST(Text1252, DropsWhatHasNoByteAndMalformedInput) {
  // Each case pairs an input with the exact expected output; an empty out means the whole input
  // was dropped.
  struct { std::string in, out; } cases[] = {
      {"\xD0\x96", ""},                  // Cyrillic
      {"a\xF0\x9F\x98\x80" "b", "ab"},   // emoji
      {"a\xC3", "a"},                    // cut sequence
      {"\xC0\xAF", ""},                  // overlong
      {"\xED\xA0\x80", ""},              // surrogate
      {"a\tb\x7F", "ab"},                // control characters never come from text input
  };
  // The input is streamed with a failure so that the failing case can be told apart from the
  // others.
  for (auto& c : cases) EXPECT_EQ(video::windows1252FromUtf8(c.in), c.out) << c.in;
}

// Only http or https, in any letter case, with something after the scheme and no space, control
// character or non-ASCII byte, is openable; an empty string and a null pointer are both refused.
TEST(OpenUrl, OnlyPlainWebAddressesAreOpenable) {
  struct { const char* url; bool ok; } cases[] = {
      {"https://example.org/watch?v=abc", true},
      {"http://example.org", true},
      {"HTTPS://example.org", true},
      {"https://", false},
      {"ftp://example.org", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"https://exa mple.org", false},
      {"https://example.org/\n--flag", false},
      {"https://example.org/\xE9", false},
      {"", false},
      {nullptr, false},
  };
  // A null url cannot be streamed, so the failure message puts a word in its place.
  for (auto& c : cases) EXPECT_EQ(video::isOpenableUrl(c.url), c.ok) << (c.url ? c.url : "null");
  // openUrl must refuse the same address and report the refusal by returning false.
  EXPECT_FALSE(video::openUrl("file:///etc/passwd"));
}

// A minimal .ico with one entry: a 32 x 32 32-bit bitmap, bottom row first, plus its mask.
std::vector<uint8_t> makeIcon(int entrySide, int bits, bool alpha) {
  // The bytes follow this layout: a 6-byte directory header, one 16-byte entry, then the 40-byte
  // bitmap header at offset 22, followed by the pixels and the mask.
  std::vector<uint8_t> f;
  // Every field is little-endian, low byte first; put32 writes its low half before its high half.
  auto put16 = [&](uint32_t v) { f.push_back(v & 0xFF); f.push_back((v >> 8) & 0xFF); };
  auto put32 = [&](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
  // Image bytes: a 40-byte header, plus 32*32 pixels of 4 bytes (4096), plus 32 mask rows of 4
  // bytes (128), which gives 4264.
  const uint32_t bytes = 40 + 32 * 32 * 4 + 32 * 4;
  // Reserved 0, type 1 for an icon, and one entry.
  put16(0); put16(1); put16(1);
  // The entry's width and height come from entrySide, so a caller can make the directory disagree
  // with the 32-pixel bitmap.
  f.push_back(static_cast<uint8_t>(entrySide)); f.push_back(static_cast<uint8_t>(entrySide));
  // Colour count and reserved byte, both zero.
  f.push_back(0); f.push_back(0);
  // Planes, bit count, the image size in bytes, and offset 22 (6 + 16), where the bitmap header
  // starts.
  put16(1); put16(static_cast<uint32_t>(bits)); put32(bytes); put32(22);
  // Header size 40, width 32, and height 64 because the height counts the colour rows plus the
  // mask rows; then one plane, the bit count, and no compression.
  put32(40); put32(32); put32(64); put16(1); put16(static_cast<uint32_t>(bits)); put32(0);
  // Image size, both resolutions and both palette counts are left zero.
  put32(0); put32(0); put32(0); put32(0); put32(0);
  for (int row = 0; row < 32; row++)      // stored bottom-up: row 0 is the picture's last row
    for (int x = 0; x < 32; x++) {
      f.push_back(static_cast<uint8_t>(x));        // blue
      f.push_back(static_cast<uint8_t>(row));      // green
      f.push_back(200);                            // red
      // With alpha, column 0 is fully transparent and every other column opaque. Without alpha,
      // every alpha byte is zero, and the test expects the mask to decide transparency instead.
      f.push_back(alpha ? (x == 0 ? 0 : 255) : 0);
    }
  for (int row = 0; row < 32; row++) {  // mask: left-most pixel transparent
    // Each 32-pixel mask row takes 4 bytes. 0x80 sets the top bit of the first byte, which is x =
    // 0.
    f.push_back(0x80); f.push_back(0); f.push_back(0); f.push_back(0);
  }
  return f;
}

// Both alpha variants must give the same picture, because the reader flips the rows to top-down
// order and swaps BGRA into RGBA.
TEST(IconFile, ReadsThe32By32Entry) {
  for (bool alpha : {true, false}) {
    auto ico = makeIcon(32, 32, alpha);
    video::IconPicture pic;
    // This is asserted so that the indexing below stays inside the buffer.
    ASSERT_TRUE(video::readIcon(ico.data(), ico.size(), pic));
    ASSERT_EQ(pic.rgba.size(), 32u * 32 * 4);
    // Top-left pixel comes from the last stored row; red and blue swapped into RGBA.
    const uint8_t* topLeft = &pic.rgba[0];
    // Red was stored third as 200 and comes first after the swap.
    EXPECT_EQ(topLeft[0], 200);
    // Green holds the stored row index; the picture's top row is stored last, as row 31.
    EXPECT_EQ(topLeft[1], 31);
    EXPECT_EQ(topLeft[2], 0);
    EXPECT_EQ(topLeft[3], 0);  // transparent through alpha, or through the mask
    // This is x = 5 on the picture's bottom row, which is stored row 0. Green is 0, blue is 5, and
    // the pixel is opaque because the mask clears only x = 0.
    const uint8_t* p = &pic.rgba[(31 * 32 + 5) * 4];
    EXPECT_EQ(p[1], 0);
    EXPECT_EQ(p[2], 5);
    EXPECT_EQ(p[3], 255);
  }
}

// Each damaged copy differs from good in one field only, so each refusal can be laid to that
// field.
TEST(IconFile, RefusesDamagedOrUnsuitableFiles) {
  auto good = makeIcon(32, 32, true);
  video::IconPicture pic;
  // An entry side of 16 disagrees with the 32-pixel bitmap. Passing good.size() is in bounds
  // because both vectors have the same length, and the temporary lives until the end of the
  // statement.
  EXPECT_FALSE(video::readIcon(makeIcon(16, 32, true).data(), good.size(), pic));
  auto eightBit = makeIcon(32, 8, true);
  // An entry declaring 8 bits per pixel is refused.
  EXPECT_FALSE(video::readIcon(eightBit.data(), eightBit.size(), pic));
  // The cuts fall inside the directory header (0 and 5), one byte short of the bitmap header (21),
  // inside the pixels (100), and 200 bytes before the end, at 4086 of 4286, which is still inside
  // the pixels.
  for (size_t cut : {size_t{0}, size_t{5}, size_t{21}, size_t{100}, good.size() - 200})
    EXPECT_FALSE(video::readIcon(good.data(), cut, pic)) << cut;
  auto badOffset = good;
  // Bytes 18..21 are the entry's image offset, set here to 0x7FFFFFFF, far past the end of the
  // file.
  badOffset[18] = 0xFF; badOffset[19] = 0xFF; badOffset[20] = 0xFF; badOffset[21] = 0x7F;
  EXPECT_FALSE(video::readIcon(badOffset.data(), badOffset.size(), pic));
  auto manyEntries = good;
  // Bytes 4..5 are the entry count, set to 65535 although only one entry exists.
  manyEntries[4] = 0xFF; manyEntries[5] = 0xFF;
  EXPECT_FALSE(video::readIcon(manyEntries.data(), manyEntries.size(), pic));
  auto hugeHeader = good;
  // Bytes 22..25 are the bitmap header's own size field, set far beyond the length of the file.
  hugeHeader[22] = 0xFF; hugeHeader[23] = 0xFF; hugeHeader[24] = 0xFF; hugeHeader[25] = 0x0F;
  EXPECT_FALSE(video::readIcon(hugeHeader.data(), hugeHeader.size(), pic));
  // readIconFile reports a missing file by returning false.
  EXPECT_FALSE(video::readIconFile("no-such-icon.ico", pic));
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is read back. The file goes into the working directory.
  std::ofstream("written.ico", std::ios::binary).write(reinterpret_cast<const char*>(good.data()),
                                                       static_cast<std::streamsize>(good.size()));
  EXPECT_TRUE(video::readIconFile("written.ico", pic));
}

// With no display the box falls back to stderr. It writes the caption, a colon, the text converted
// from Windows-1252 to UTF-8 and a newline, and nothing else.
TEST(MessageBox, WithNoDisplayGoesToStderrAloneInUtf8) {
  // Unsetting changes the environment of the whole process, so later tests in the same binary also
  // run without DISPLAY.
  unsetenv("DISPLAY");
  ::testing::internal::CaptureStderr();
  video::showMessageBox("Excediendo el m\xE1ximo", "App error", video::MessageIcon::warning);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "App error: Excediendo el m\xC3\xA1ximo\n");
}

}  // namespace
