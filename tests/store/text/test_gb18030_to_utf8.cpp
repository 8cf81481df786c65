// GB18030 read as UTF-8: the text the reader may hand on as it stands is
// exactly the text that decoding and encoding again gives back unchanged.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "support/gb18030.h"
#include "text/gb18030_to_utf8.h"

// A pair is its own form when encoding what it decodes to gives the pair
// back: the whole of the two-byte range, each pair alone and after ASCII.
TEST(Gb18030, OwnFormIsWhatDecodingAndEncodingGiveBack) {
  using Stop = store::text::Gb18030ToUtf8::Stop;
  store::text::Gb18030ToUtf8 reader;
  store::Gb18030 gb;
  int own = 0, other = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const unsigned char pair[3] = {'a', static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
      char decoded[9];
      std::size_t consumed = 0, produced = 0;
      std::string encoded;
      const bool roundTrip = reader.decode(pair + 1, 2, decoded, consumed, produced) == Stop::Done &&
                             gb.encode(std::string_view(decoded, produced), encoded) &&
                             encoded == std::string(reinterpret_cast<const char*>(pair + 1), 2) &&
                             !store::isOutsideCp936(encoded.data(), 2);
      const Stop stop = reader.ownForm(pair, 3, consumed);
      ASSERT_EQ(stop == Stop::Done, roundTrip) << std::hex << lead << " " << trail;
      ASSERT_EQ(consumed, roundTrip ? 3u : 1u) << std::hex << lead << " " << trail;
      (roundTrip ? own : other)++;
    }
  }
  EXPECT_GT(own, 20000);  // nearly all of them: Chinese text goes as it stands

  struct Case {
    std::string bytes;
    Stop stop;
    std::size_t consumed;
  };
  const Case cases[] = {
      {"plain ASCII, longer than sixteen bytes", Stop::Done, 38},
      {"\xD5\xC5\xC8\xFD,12", Stop::Done, 7},
      {"ab\x80", Stop::Invalid, 2},                  // the euro sign of code page 936: A2 E3 in GB18030
      {"ab\x81\x30\x81\x30", Stop::Invalid, 2},      // a four-byte character
      {std::string("ab\0c", 4), Stop::Invalid, 2},  // NUL: not text
      {"ab\xFF", Stop::Invalid, 2},
      {"ab\xD5\x20", Stop::Invalid, 2},             // a lead byte without its trail
      {"ab\xD5", Stop::NeedMore, 2},                 // cut inside a pair
  };
  for (const Case& c : cases) {
    std::size_t consumed = 99;
    EXPECT_EQ(reader.ownForm(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size(), consumed), c.stop)
        << c.bytes;
    EXPECT_EQ(consumed, c.consumed) << c.bytes;
  }
}
