/*
 * Checks the Shortcut value type and its helpers. Constructing a shortcut keeps only the control,
 * option, shift and command flags, which convert to Carbon key codes and flags. Descriptions and
 * key-equivalent strings come from the current keyboard layout for typed keys and from a fixed
 * table for special keys. Shortcuts archive to bytes with a tag and a version byte followed by a
 * map, and decode back. The dictionary transformer and the localization lookup are covered too.
 * The fixture makes an in-memory layout current and clears it afterwards.
 */
#include "shortcuts/Shortcut.h"
#include "shortcuts/ShortcutLocalization.h"
#include "shortcuts/binding/ShortcutDictionaryTransformer.h"

#include "TestSupport.h"
#include "platform/inmemory/InMemoryKeyboardLayout.h"

#include <QDataStream>
#include <QIODevice>
#include <QMap>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

constexpr quint64 shift = Shortcut::ShiftFlag;
constexpr quint64 control = Shortcut::ControlFlag;
constexpr quint64 option = Shortcut::OptionFlag;
constexpr quint64 command = Shortcut::CommandFlag;

struct ShortcutTest : ::testing::Test {
    InMemoryKeyboardLayout layout;
    void SetUp() override { KeyboardLayout::setCurrent(&layout); }
    void TearDown() override { KeyboardLayout::setCurrent(nullptr); }
};

TEST_F(ShortcutTest, ConstructorKeepsOnlyTheFourModifiers) {
    const Shortcut plain(9, option);
    EXPECT_EQ(Shortcut(9, option | 0x10000), plain);  // Caps Lock
    EXPECT_EQ(Shortcut(9, option | 0x800000), plain); // Function
    // Bits 0x100 and 0x20 are outside the four modifiers and are dropped.
    EXPECT_EQ(Shortcut(9, option | 0x100 | 0x20).modifierFlags(), option);
    EXPECT_EQ(Shortcut(9, 0xFFFFFFFF).modifierFlags(), Shortcut::ModifierMask);
    EXPECT_NE(Shortcut(9, option), Shortcut(9, command));
    EXPECT_NE(Shortcut(9, option), Shortcut(10, option));
    // The hash is the key code plus the masked flags, here 9 + option.
    EXPECT_EQ(Shortcut(9, option).hash(), 9 + option);
    EXPECT_EQ(qHash(Shortcut(9, option | 0x10000)), qHash(plain));
}

TEST_F(ShortcutTest, CarbonFormsOfKeyAndModifiers) {
    EXPECT_EQ(Shortcut(9, 0).carbonKeyCode(), 9u);
    // NotFound has no Carbon key code and converts to 0.
    EXPECT_EQ(Shortcut(Shortcut::NotFound, 0).carbonKeyCode(), 0u);
    EXPECT_EQ(Shortcut(9, command).carbonFlags(), 0x100u);
    EXPECT_EQ(Shortcut(9, shift).carbonFlags(), 0x200u);
    EXPECT_EQ(Shortcut(9, option).carbonFlags(), 0x800u);
    EXPECT_EQ(Shortcut(9, control).carbonFlags(), 0x1000u);
    // All four modifiers together give 0x100 + 0x200 + 0x800 + 0x1000 = 0x1B00.
    EXPECT_EQ(Shortcut(9, Shortcut::ModifierMask).carbonFlags(), 0x1B00u);
    EXPECT_EQ(Shortcut(9, 0).carbonFlags(), 0u);
}

// One expected text form: a key code and flags, the expected description, and the expected
// key-equivalent string.
struct TextCase {
    quint64 keyCode;
    quint64 flags;
    const char* description;
    const char* keyEquivalent;
};

TEST_F(ShortcutTest, TextForms) {
    // Typed keys such as 9 and 41 come from the layout, function keys give a glyph-free name but a
    // different key-equivalent character, and keypad, arrow and other special keys use fixed
    // symbols. NotFound shows only the modifier glyphs, and a key that types nothing or does not
    // exist shows nothing.
    const TextCase cases[] = {
        {9, option, "\u2325V", "v"},
        {9, shift | command, "\u21E7\u2318V", "v"},
        {122, Shortcut::ModifierMask, "\u2303\u2325\u21E7\u2318F1", "\uF704"},
        {40, control | option | command, "\u2303\u2325\u2318K", "k"},
        {9, 0, "V", "v"},
        {41, 0, ";", ";"},
        {49, option, "\u2325Space", " "},
        {96, 0, "F5", "\uF708"},
        {64, 0, "F17", "\uF714"},
        {79, 0, "F18", "\uF715"},
        {80, 0, "F19", "\uF716"},
        {36, 0, "\u21A9", "\u21A9"},
        {53, 0, "\u238B", "\u238B"},
        {78, 0, "\u2013", "\u2013"},
        {82, 0, "0", "0"},
        {89, 0, "7", "7"},
        {91, 0, "8", "8"},
        {123, 0, "\u2190", "\u2190"},
        {126, 0, "\u2191", "\u2191"},
        {115, 0, "\u2196", "\u2196"},
        {114, 0, "?", "?"},
        {Shortcut::NotFound, option, "\u2325", ""},
        {56, 0, "", ""},  // Shift key: the layout types nothing
        {127, 0, "", ""}, // no such key
    };
    for (const TextCase& c : cases) {
        const Shortcut shortcut(c.keyCode, c.flags);
        EXPECT_EQ(shortcut.description(), QString::fromUtf8(c.description)) << c.keyCode;
        EXPECT_EQ(shortcut.keyCodeStringForKeyEquivalent(), QString::fromUtf8(c.keyEquivalent)) << c.keyCode;
    }
    // With no key, keyCodeString is a null string, not just an empty one.
    EXPECT_EQ(Shortcut(Shortcut::NotFound, 0).keyCodeString(), QString());
}

TEST_F(ShortcutTest, ModifierGlyphsComeInControlOptionShiftCommandOrder) {
    // Glyphs always come out in control, option, shift, command order, whatever order the flags
    // were combined in.
    EXPECT_EQ(Shortcut(0, command | shift).modifierFlagsString(), QStringLiteral("\u21E7\u2318"));
    EXPECT_EQ(Shortcut(0, command | control).modifierFlagsString(), QStringLiteral("\u2303\u2318"));
    EXPECT_EQ(Shortcut(0, option | control).modifierFlagsString(), QStringLiteral("\u2303\u2325"));
    EXPECT_EQ(Shortcut(0, 0).modifierFlagsString(), QString());
}

TEST_F(ShortcutTest, LayoutCharactersAreUpperCasedAndFiltered) {
    layout.setCharacter(12, QStringLiteral("\u00E4")); // a German layout's key
    // Layout characters are upper-cased, so ä is shown as Ä.
    EXPECT_EQ(Shortcut(12, 0).keyCodeString(), QStringLiteral("\u00C4"));
    layout.setCharacter(12, QStringLiteral("\t")); // a control character is not shown
    EXPECT_EQ(Shortcut(12, 0).keyCodeString(), QString());
    layout.setCharacter(12, QStringLiteral("^")); // a dead key's spacing character
    EXPECT_EQ(Shortcut(12, 0).keyCodeString(), QStringLiteral("^"));
    // Without an available layout, layout-typed keys give no text, but fixed-table keys such as F1
    // still do.
    layout.setAvailable(false);
    EXPECT_EQ(Shortcut(12, 0).keyCodeString(), QString());
    EXPECT_EQ(Shortcut(122, 0).keyCodeString(), QStringLiteral("F1")); // fixed table needs no layout
    KeyboardLayout::setCurrent(nullptr);
    // With no current layout at all, the description keeps only the modifier glyphs.
    EXPECT_EQ(Shortcut(9, option).description(), QStringLiteral("\u2325"));
}

TEST_F(ShortcutTest, ArchiveRoundTripsAndWritesMinusOneForNoKey) {
    for (const Shortcut& shortcut :
         {Shortcut(9, option), Shortcut(0, 0), Shortcut(126, Shortcut::ModifierMask),
          Shortcut(Shortcut::NotFound, command)}) {
        const auto decoded = Shortcut::fromArchivedData(shortcut.archivedData());
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, shortcut);
    }
    // The stored key code of "no key" is -1.
    QByteArray data = Shortcut(Shortcut::NotFound, 0).archivedData();
    QDataStream in(data);
    in.setVersion(QDataStream::Qt_6_0);
    // The archive starts with a 4-byte tag and a 1-byte version, so 5 bytes are skipped to reach
    // the stored map.
    in.skipRawData(5);
    QMap<QString, qint64> values;
    in >> values;
    EXPECT_EQ(values.value(QStringLiteral("KeyCode")), -1);
    EXPECT_EQ(values.value(QStringLiteral("ModifierFlags")), 0);
}

// Builds an archive in the same layout by hand, so decoding can be fed values that archivedData
// never writes.
QByteArray archiveWith(qint64 keyCode, qint64 flags) {
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out.writeRawData("ZRSC", 4);
    out << quint8(1);
    QMap<QString, qint64> values{{QStringLiteral("KeyCode"), keyCode},
                                 {QStringLiteral("ModifierFlags"), flags}};
    out << values;
    return data;
}

TEST_F(ShortcutTest, DecodingKeepsStoredFlagsAndCopyingMasksThem) {
    const auto decoded = Shortcut::fromArchivedData(archiveWith(9, option | 0x10000));
    ASSERT_TRUE(decoded);
    // Decoding keeps stored flags unmasked, so Caps Lock survives and the result differs from a
    // constructed shortcut until copy() masks it.
    EXPECT_EQ(decoded->modifierFlags(), option | 0x10000);
    EXPECT_NE(*decoded, Shortcut(9, option));
    EXPECT_EQ(decoded->copy(), Shortcut(9, option));
    // Any negative stored key code, not only -1, decodes as NotFound.
    EXPECT_EQ(Shortcut::fromArchivedData(archiveWith(-5, 0))->keyCode(), Shortcut::NotFound);
}

TEST_F(ShortcutTest, MalformedArchivesGiveNoShortcut) {
    EXPECT_FALSE(Shortcut::fromArchivedData(QByteArray()));
    EXPECT_FALSE(Shortcut::fromArchivedData(QByteArrayLiteral("not an archive")));
    // Nine bytes hold the tag, the version and only part of the map, so decoding gives nothing.
    EXPECT_FALSE(Shortcut::fromArchivedData(archiveWith(9, 0).left(9)));
}

TEST_F(ShortcutTest, DictionaryTransformer) {
    const ShortcutDictionaryTransformer transformer;
    EXPECT_TRUE(transformer.allowsReverseTransformation());
    // No shortcut becomes an empty map, and an empty map transforms back to no shortcut.
    const QVariant empty = transformer.reverseTransformedValue(std::nullopt);
    EXPECT_EQ(empty.typeId(), QMetaType::QVariantMap);
    EXPECT_TRUE(empty.toMap().isEmpty());
    EXPECT_FALSE(transformer.transformedValue(empty));

    const QVariantMap stored = transformer.reverseTransformedValue(Shortcut(9, shift | command)).toMap();
    EXPECT_EQ(stored.value(QStringLiteral("keyCode")).toULongLong(), 9u);
    EXPECT_EQ(stored.value(QStringLiteral("modifierFlags")).toULongLong(), shift | command);
    EXPECT_EQ(transformer.transformedValue(stored), Shortcut(9, shift | command));

    // Forward masks the flags; texts that spell numbers count; anything else gives nothing.
    EXPECT_EQ(transformer.transformedValue(QVariantMap{
                  {QStringLiteral("keyCode"), 9}, {QStringLiteral("modifierFlags"), int(option | 0x10000)}}),
              Shortcut(9, option));
    EXPECT_EQ(
        transformer.transformedValue(QVariantMap{{QStringLiteral("keyCode"), QStringLiteral("9")},
                                                 {QStringLiteral("modifierFlags"), QStringLiteral("0")}}),
        Shortcut(9, 0));
    // A map without modifierFlags gives no shortcut.
    EXPECT_FALSE(transformer.transformedValue(QVariantMap{{QStringLiteral("keyCode"), 9}}));
    EXPECT_FALSE(transformer.transformedValue(
        QVariantMap{{QStringLiteral("keyCode"), QStringLiteral("v")}, {QStringLiteral("modifierFlags"), 0}}));
    // A value that is not a map gives no shortcut.
    EXPECT_FALSE(transformer.transformedValue(QVariant(42)));
}

TEST(ShortcutLocalizationTest, LooksUpByEnglishTextAndMarksMissingKeys) {
    EXPECT_EQ(ShortcutLocalization::localized(QStringLiteral("Record Shortcut")),
              QStringLiteral("Record Shortcut"));
    EXPECT_EQ(ShortcutLocalization::localized(QStringLiteral("Space"), "Shortcut glyph name for SPACE key"),
              QStringLiteral("Space"));
    // Text with no localized entry comes back as "XXX" rather than the English text.
    EXPECT_EQ(ShortcutLocalization::localized(QStringLiteral("No such text")), QStringLiteral("XXX"));
}

} // namespace
