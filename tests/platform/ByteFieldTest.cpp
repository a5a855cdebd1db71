/*
 * Checks the byte-field helpers. FieldsTile decides whether a table of {name, offset, size} fields
 * covers a record of a given size exactly. PutField, GetField and their signed forms write and
 * read little-endian numbers confined to one field's bytes. Misuse raises TAssertionFailure and
 * leaves the buffer as it was.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/ByteField.h"
#include "platform/Error.h"

namespace popuran {
namespace {

TEST(ByteField, TablesTileOnlyWithoutGapOverlapOrShortfall) {
  struct TCase {
    const char* name;
    std::array<TByteField, 2> fields;
    std::size_t size;
    bool tiles;
  };
  // Only "exact" tiles: 0+2 meets the next offset 2, and 2+4 ends at the size 6. "gap" leaves byte
  // 2 uncovered, "overlap" covers byte 1 twice, "not from 0" skips byte 0, and the last three end
  // at 5, at 7, or with a field of size zero, which does not count even at the very end.
  const TCase cases[] = {
      {"exact", {{{"a", 0, 2}, {"b", 2, 4}}}, 6, true},
      {"gap", {{{"a", 0, 2}, {"b", 3, 3}}}, 6, false},
      {"overlap", {{{"a", 0, 2}, {"b", 1, 5}}}, 6, false},
      {"not from 0", {{{"a", 1, 1}, {"b", 2, 4}}}, 6, false},
      {"short of the size", {{{"a", 0, 2}, {"b", 2, 3}}}, 6, false},
      {"past the size", {{{"a", 0, 2}, {"b", 2, 5}}}, 6, false},
      {"empty field", {{{"a", 0, 6}, {"b", 6, 0}}}, 6, false},
  };
  for (const TCase& c : cases) EXPECT_EQ(FieldsTile(c.fields, c.size), c.tiles) << c.name;
}

TEST(ByteField, NumbersAreLittleEndianInTheirOwnBytesOnly) {
  const TByteField one{"one", 1, 1};
  const TByteField two{"two", 2, 2};
  const TByteField four{"four", 4, 4};
  // The 0xEE filler before, between and after the fields shows that each put writes only within
  // offset..offset+size of its own field.
  std::vector<std::uint8_t> bytes(9, 0xEE);
  PutField(bytes.data(), one, 0x11);
  PutField(bytes.data(), two, 0x2233);
  // -2 in four bytes is the two's complement 0xFFFFFFFE, stored low byte first as FE FF FF FF.
  PutSignedField(bytes.data(), four, -2);
  EXPECT_EQ(bytes,
            (std::vector<std::uint8_t>{0xEE, 0x11, 0x33, 0x22, 0xFE, 0xFF, 0xFF, 0xFF, 0xEE}));
  EXPECT_EQ(GetField(bytes.data(), one), 0x11u);
  EXPECT_EQ(GetField(bytes.data(), two), 0x2233u);
  // The unsigned read of the same four bytes gives the raw pattern, while GetSignedField restores
  // -2.
  EXPECT_EQ(GetField(bytes.data(), four), 0xFFFFFFFEu);
  EXPECT_EQ(GetSignedField(bytes.data(), four), -2);
}

TEST(ByteField, AValueTooLargeForItsFieldOrAFieldOfNoNumberSizeIsAMistake) {
  std::vector<std::uint8_t> bytes(24, 0);
  EXPECT_THROW(PutField(bytes.data(), TByteField{"one", 0, 1}, 0x100), TAssertionFailure);
  EXPECT_THROW(PutField(bytes.data(), TByteField{"two", 0, 2}, 0x10000), TAssertionFailure);
  // Twenty-four bytes is no number size, so even a read of such a field is rejected.
  EXPECT_THROW(GetField(bytes.data(), TByteField{"name", 0, 24}), TAssertionFailure);
  EXPECT_THROW(GetSignedField(bytes.data(), TByteField{"two", 0, 2}), TAssertionFailure);
  // The buffer is still all zero afterwards, so every rejected put checked its value before
  // writing anything.
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(24, 0));
}

}  // namespace
}  // namespace popuran
