#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

#include <optional>

namespace tarnwick {

/// Small flag images for menus, from a two-letter country code: the country's flag emoji drawn
/// by a font that has it, else a plain badge with the code. Drawn flags are kept as PNG files in
/// the user's cache folder, so that each is drawn once per user.
class EmojiFlags final {
public:
    /// The side of a flag, in device-independent pixels.
    static constexpr int side = 16;

    /// The regional-indicator pair of \a code ("ch" gives U+1F1E8 U+1F1ED); empty for empty.
    static QString flagEmoji(const QString &code);
    /// Whether a font on this system draws the flag emoji.
    static bool hasEmojiFont();
    /// The flag drawn anew; none for a code that is not two ASCII letters.
    static std::optional<QImage> renderFlag(const QString &code);
    /// The cached flag, drawn and kept on first use; none for a code that is not two letters.
    static std::optional<QImage> image(const QString &countryCode);
    /// The flag as an icon for a menu item; a null icon when there is none.
    static QIcon icon(const QString &countryCode);
    /// Where the flags are kept.
    static QString cacheFolder();
};

} // namespace tarnwick
