#pragma once

class AccessibilityTrust;
class ClipboardCloud;
class CoreDataRepository;
class KeychainWrapper;
class LastClipboardText;
class PasswordSuggestion;
class PasteScriptRunner;
class Pasteboard;
class ProtectionLock;

// The long-lived services the history popup works with. The application owns every one of
// them and hands the popup this set of references each time it builds one; the popup never
// outlives them.
struct PopupServices {
    CoreDataRepository& repository;
    Pasteboard& pasteboard;
    // Whether rows are numbered and digits choose them.
    AccessibilityTrust& accessibilityTrust;
    // Set to the text a paste puts on the clipboard, so that the intake does not take it in.
    LastClipboardText& lastString;
    ProtectionLock& protectionLock;
    // Where the PIN is kept.
    KeychainWrapper& keychain;
    // Null when the platform suggests no passwords (the generator's fallback makes them).
    PasswordSuggestion* passwordSuggestion;
    ClipboardCloud& cloud;
    PasteScriptRunner& pasteScript;
};
