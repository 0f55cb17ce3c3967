/*
 * Turns a two-letter country code into a small flag picture. `icon()` wraps what `image()`
 * returns, and `image()` reads the PNG cache first and falls back on `renderFlag()`, which draws
 * the flag emoji, or a badge where no suitable font was found. The code is checked before it
 * becomes part of a file name. The font search is shared by all calls and runs once per process.
 */
#include "emojiflags.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <QScreen>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

// Added to a capital letter, this gives its regional indicator: U'C' is 0x43, and 0x43 + 0x1F1A5 =
// 0x1F1E8.
constexpr char32_t regionalIndicatorOffset = 0x1F1E6 - U'A';

/// Codes name files: anything but two ASCII letters could reach outside the cache folder.
bool isCountryCode(const QString &code)
{
    if (code.size() != 2)
        return false;
    for (const QChar character : code) {
        const char16_t unit = character.unicode();
        if (!((unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z')))
            return false;
    }
    return true;
}

// Looks only at families with "emoji" in their name, then probes one regional indicator as a
// sample for the rest, because an emoji font may lack them.
std::optional<QFont> findEmojiFont()
{
    const QStringList families = QFontDatabase::families();
    for (const QString &family : families) {
        if (!family.contains(u"emoji"_s, Qt::CaseInsensitive))
            continue;
        QFont font(family);
        const QRawFont raw = QRawFont::fromFont(font);
        if (raw.isValid() && raw.supportsCharacter(char32_t(0x1F1E8)))
            return font;
    }
    return std::nullopt;
}

/// A font whose glyphs cover the regional indicators, when the system has one; looked for once,
/// since a menu of every country asks for each of them.
std::optional<QFont> emojiFont()
{
    // A search that found nothing is kept too, so a font installed while the program runs counts
    // from its next start.
    static const std::optional<QFont> font = findEmojiFont();
    return font;
}

int scaleFactor()
{
    // The ratio is cut to a whole number: 1.5 gives 1 and 2.0 gives 2. Without a screen it is 1.
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? std::max(1, int(screen->devicePixelRatio())) : 1;
}

QImage badge(const QString &code, int pixels)
{
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // For 16 pixels the frame starts at (0.5, 2.4) and measures 15 by 11.2. The half pixel at each
    // side keeps the outline's stroke inside the image.
    const QRectF frame(0.5, pixels * 0.15, pixels - 1.0, pixels * 0.7);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(QColor(0xf0, 0xf0, 0xf0));
    painter.drawRoundedRect(frame, pixels * 0.12, pixels * 0.12);
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(std::max(1, int(pixels * 0.45)));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(frame, Qt::AlignCenter, code.toUpper());
    return image;
}

} // namespace

QString EmojiFlags::flagEmoji(const QString &code)
{
    QString flag;
    // Upper case comes first because the offset counts from U'A'. Nothing is checked here;
    // `renderFlag()` rejects other codes before it calls this.
    for (const char32_t scalar : code.toUpper().toUcs4())
        flag += QString::fromUcs4(std::u32string(1, scalar + regionalIndicatorOffset).data(), 1);
    return flag;
}

bool EmojiFlags::hasEmojiFont()
{
    return emojiFont().has_value();
}

std::optional<QImage> EmojiFlags::renderFlag(const QString &code)
{
    if (!isCountryCode(code))
        return std::nullopt;
    const int scale = scaleFactor();
    const int pixels = side * scale;
    const std::optional<QFont> font = emojiFont();
    QImage image;
    if (!font) {
        image = badge(code, pixels);
    } else {
        image = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QFont sized = *font;
        sized.setPixelSize(pixels);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setFont(sized);
        // Colour emoji fonts draw their glyphs larger than the em square: fit the flag in.
        const QString flag = flagEmoji(code);
        const QRectF bounds = QFontMetricsF(sized).boundingRect(flag);
        // Only ever shrinks: a flag 20 wide in 16 pixels is scaled by 0.8, one 12 wide stays as it
        // is. A width of zero keeps the scale at 1 and avoids the division.
        const qreal fit = bounds.width() > 0 ? std::min<qreal>(1.0, pixels / bounds.width()) : 1;
        // With the origin in the middle of the image, scaling keeps the flag centred.
        painter.translate(pixels / 2.0, pixels / 2.0);
        painter.scale(fit, fit);
        painter.drawText(
            QRectF(-bounds.width() / 2, -bounds.height() / 2, bounds.width(), bounds.height()),
            Qt::AlignCenter, flag);
    }
    // Set after the painting, which counts in real pixels; a painter opened on an image with a
    // ratio of 2 would draw everything twice as large.
    image.setDevicePixelRatio(scale);
    return image;
}

QString EmojiFlags::cacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/emoji_flags"_s;
}

std::optional<QImage> EmojiFlags::image(const QString &countryCode)
{
    if (!isCountryCode(countryCode))
        return std::nullopt;
    // A badge stands in while no font draws flags; it is not kept, so that a font installed
    // later gives real flags.
    if (!hasEmojiFont())
        return renderFlag(countryCode);
    const QString folder = cacheFolder();
    const QString file = folder + u'/' + countryCode + u".png"_s;
    QImage cached;
    if (cached.load(file, "PNG")) {
        // The ratio comes from the file's own width, not from the present screen: a file 32 pixels
        // wide gives 2, and the flag still shows at 16.
        cached.setDevicePixelRatio(std::max(1.0, qreal(cached.width()) / side));
        return cached;
    }
    std::optional<QImage> rendered = renderFlag(countryCode);
    // A folder that cannot be made, or a file that cannot be written, costs only the cache: the
    // drawn flag is returned all the same.
    if (rendered && QDir().mkpath(folder))
        rendered->save(file, "PNG");
    return rendered;
}

QIcon EmojiFlags::icon(const QString &countryCode)
{
    const std::optional<QImage> flag = image(countryCode);
    return flag ? QIcon(QPixmap::fromImage(*flag)) : QIcon();
}

} // namespace tarnwick
