// The characters of keysyms, as keyboard layouts for Latin, Greek and Cyrillic scripts send them:
// Latin-1 and Unicode keysyms as they stand, the legacy pages through the built-in table.
#include <gtest/gtest.h>

#include "platform/posix/frontend/x11/builtin_tables.h"
#include "platform/posix/frontend/x11/keyboard.h"

using namespace win::frontend::x11;

namespace {

TEST(Keysym, GivesTheCharacterThatTheKeyTypes) {
    // Comes before the first lookup because the legacy rows depend on these tables. A failure ends
    // the test here instead of reporting a mismatch for row after row.
    ASSERT_TRUE(UnpackBuiltinTables());
    struct Case {
        uint32_t keysym;
        // 0 stands for a keysym that types no character.
        uint32_t character;
        const char* what;
    };
    // A Unicode keysym is 0x01000000 plus the code point, so 0x01000431 gives 0x431. The zero rows
    // matter as much as the others: 0x07D2 gives 0x3A3 and 0x07D4 gives 0x3A4, so the gap at
    // 0x07D3 shifts the distance by one and no constant offset serves the whole page.
    const Case cases[] = {
        {0x0061, 'a', "a"},
        {0x00E9, 0xE9, "eacute (Latin-1)"},
        {0x01000431, 0x431, "a Unicode keysym: Cyrillic be"},
        {0x01B1, 0x105, "aogonek (Latin-2, Polish)"},
        {0x01B9, 0x161, "scaron (Latin-2, Czech)"},
        {0x02FE, 0x15D, "scircumflex (Latin-3)"},
        {0x03F2, 0x14D, "omacron (Latin-4)"},
        {0x06C1, 0x430, "Cyrillic_a"},
        {0x06FF, 0x42A, "Cyrillic_HARDSIGN"},
        {0x06A3, 0x451, "Cyrillic_io"},
        {0x06A6, 0x456, "Ukrainian_i"},
        {0x06BD, 0x490, "Ukrainian_GHE_WITH_UPTURN"},
        {0x06B0, 0x2116, "numerosign"},
        {0x07C1, 0x391, "Greek_ALPHA"},
        {0x07D2, 0x3A3, "Greek_SIGMA"},
        {0x07D3, 0, "where a capital final sigma would be"},
        {0x07D4, 0x3A4, "Greek_TAU"},
        {0x07F2, 0x3C3, "Greek_sigma"},
        {0x07F3, 0x3C2, "Greek_finalsmallsigma"},
        {0x07B6, 0x390, "Greek_iotaaccentdieresis"},
        {0x13BD, 0x153, "oe (Latin-9)"},
        {0x20AC, 0x20AC, "EuroSign"},
        {0xFFB7, '7', "KP_7"},
        {0xFF0D, 0, "Return is a key, not a character"},
        {0xFFE1, 0, "Shift_L"},
        {0x06A0, 0, "a hole in the Cyrillic page"},
        {0x0480, 0, "a page the table does not hold (Katakana)"},
    };
    for (const Case& c : cases) {
        // EXPECT rather than ASSERT, so one wrong row does not hide those after it.
        EXPECT_EQ(KeysymCharacter(c.keysym), c.character) << c.what;
    }
}

} // namespace
