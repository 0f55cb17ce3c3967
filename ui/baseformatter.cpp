#include "baseformatter.h"

#include <QTextBoundaryFinder>

namespace tarnwick {

namespace {

// Each word gets a capital first letter and the rest in small letters; words are separated by
// white space and line breaks.
QString capitalizedWords(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    const QList<uint> scalars = text.toUcs4();
    for (const uint value : scalars) {
        const char32_t scalar = value;
        const QString single = QString::fromUcs4(&scalar, 1);
        if (QChar::isSpace(scalar)) {
            result += single;
            wordStart = true;
            continue;
        }
        if (wordStart) {
            const char32_t title = QChar::toTitleCase(scalar);
            result += title != scalar ? QString::fromUcs4(&title, 1) : single.toUpper();
        } else {
            result += single.toLower();
        }
        wordStart = false;
    }
    return result;
}

} // namespace

std::optional<BaseFormatter::CaseSensitive> BaseFormatter::caseSensitiveFromRaw(int raw)
{
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return static_cast<CaseSensitive>(raw);
}

BaseFormatter::BaseFormatter(int maxLength, bool isClipped, CaseSensitive caseSensitive,
                             std::optional<CharacterSet> allowedCharacters)
    : m_maxLength(maxLength)
    , m_isClipped(isClipped)
    , m_caseSensitive(caseSensitive)
    , m_allowedCharacters(std::move(allowedCharacters))
{}

void BaseFormatter::setRawCaseSensitive(int raw)
{
    m_caseSensitive = caseSensitiveFromRaw(raw).value_or(CaseSensitive::none);
}

QString BaseFormatter::applyingCase(const QString &text) const
{
    switch (m_caseSensitive) {
    case CaseSensitive::none:
        return text;
    case CaseSensitive::uppercased:
        return text.toUpper();
    case CaseSensitive::lowercased:
        return text.toLower();
    case CaseSensitive::capitalized:
        return capitalizedWords(text);
    }
    return text;
}

// Values are cut by user-perceived characters, so that an emoji is never split.
QString BaseFormatter::cut(const QString &text) const
{
    if (m_maxLength < 1 || text.size() <= m_maxLength)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int characters = 0;
    while (finder.toNextBoundary() != -1) {
        if (++characters == m_maxLength)
            return text.left(finder.position());
    }
    return text;
}

std::optional<QString> BaseFormatter::stringForObjectValue(const QVariant &value) const
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return applyingCase(cut(value.toString()));
}

std::optional<QVariant> BaseFormatter::objectValue(const QString &text) const
{
    return QVariant(applyingCase(cut(m_isClipped ? text.trimmed() : text)));
}

TextFormatter::PartialCheck BaseFormatter::isPartialStringValid(const QString &proposed) const
{
    if (m_maxLength >= 1 && proposed.size() > m_maxLength)
        return {};
    if (m_allowedCharacters) {
        const QList<uint> scalars = proposed.toUcs4();
        for (const uint scalar : scalars) {
            if (!(*m_allowedCharacters)(char32_t(scalar)))
                return {};
        }
    }
    return {false, applyingCase(proposed)};
}

} // namespace tarnwick
