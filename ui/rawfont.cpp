/*
 * Turns a "weight:size" text into a variant of the application font. The text is split and
 * normalised, both halves are checked, and whatever fails a check ends in the fallback font.
 */
#include "rawfont.h"

#include <QApplication>
#include <QLocale>
#include <QStringList>
#include <QWidget>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr qreal fallbackSize = 14;

// Expects lower case without spaces, as fontFromRawFont() prepares it.
std::optional<QFont::Weight> weightNamed(const QString &name)
{
    if (name == "regular"_L1)
        return QFont::Normal;
    if (name == "bold"_L1)
        return QFont::Bold;
    if (name == "light"_L1)
        return QFont::Light;
    if (name == "medium"_L1)
        return QFont::Medium;
    if (name == "thin"_L1)
        return QFont::Thin;
    return std::nullopt;
}

QFont systemFont(qreal size, QFont::Weight weight)
{
    QFont font = QApplication::font();
    font.setPointSizeF(size);
    font.setWeight(weight);
    return font;
}

} // namespace

QFont fontFromRawFont(const QString &text)
{
    QStringList parts = text.split(u':');
    for (QString &part : parts)
        part = part.remove(u' ').toLower();
    if (parts.size() == 2) {
        bool parsed = false;
        // The C locale reads "13.5" with a point whatever the user's language is.
        const double size = QLocale::c().toDouble(parts.at(1), &parsed);
        const std::optional<QFont::Weight> weight = weightNamed(parts.at(0));
        // A size the font cannot take counts as no size at all.
        if (parsed && weight && std::isfinite(size) && size > 0)
            return systemFont(size, *weight);
    }
    return systemFont(fallbackSize, QFont::Normal);
}

QString rawFont(const QWidget *)
{
    return {};
}

// Only an empty text is ignored: an unreadable one such as "bold" still sets the fallback font.
void setRawFont(QWidget *control, const QString &text)
{
    if (control && !text.isEmpty())
        control->setFont(fontFromRawFont(text));
}

} // namespace tarnwick
