/*
 * Maps virtual key codes to display text from a built-in table that tests may edit. Native scan
 * codes become virtual key codes by subtracting a fixed offset.
 */
#include "platform/inmemory/InMemoryKeyboardLayout.h"

namespace {
// Virtual key codes of the character keys and what they type on a US layout.
struct UsKey {
    quint32 keyCode;
    const char* text;
};
constexpr UsKey usKeys[] = {
    {0, "a"},  {1, "s"},  {2, "d"},  {3, "f"},  {4, "h"},  {5, "g"},   {6, "z"},  {7, "x"},  {8, "c"},
    {9, "v"},  {10, "<"}, {11, "b"}, {12, "q"}, {13, "w"}, {14, "e"},  {15, "r"}, {16, "y"}, {17, "t"},
    {18, "1"}, {19, "2"}, {20, "3"}, {21, "4"}, {22, "6"}, {23, "5"},  {24, "="}, {25, "9"}, {26, "7"},
    {27, "-"}, {28, "8"}, {29, "0"}, {30, "]"}, {31, "o"}, {32, "u"},  {33, "["}, {34, "i"}, {35, "p"},
    {37, "l"}, {38, "j"}, {39, "'"}, {40, "k"}, {41, ";"}, {42, "\\"}, {43, ","}, {44, "/"}, {45, "n"},
    {46, "m"}, {47, "."}, {50, "`"}, {90, ""},
};
} // namespace

InMemoryKeyboardLayout::InMemoryKeyboardLayout() {
    for (const UsKey& key : usKeys) {
        // Later setCharacter calls overwrite these entries.
        m_characters.insert(key.keyCode, QString::fromUtf8(key.text));
    }
}

std::optional<QString> InMemoryKeyboardLayout::displayString(quint32 virtualKeyCode) const {
    if (!m_available) {
        return std::nullopt;
    }
    // When the layout is available, a code missing from the table gives a default-constructed
    // QString, never nullopt.
    return m_characters.value(virtualKeyCode);
}

std::optional<quint32> InMemoryKeyboardLayout::virtualKeyCode(quint32 nativeScanCode) const {
    // Only codes from ScanCodeOffset to ScanCodeOffset + 127 map: 1009 gives 9 and 1127 gives 127,
    // while 999 and 1128 give nullopt.
    if (nativeScanCode < ScanCodeOffset || nativeScanCode > ScanCodeOffset + 127) {
        return std::nullopt;
    }
    return nativeScanCode - ScanCodeOffset;
}
