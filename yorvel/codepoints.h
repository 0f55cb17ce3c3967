#pragma once

#include <QChar>
#include <QStringView>

namespace yorvel::detail {

/// Calls `visit(char32_t)` for every code point of the text, in order, until it returns false; a
/// lone surrogate is passed on as it is. Answers whether every call returned true.
template<typename Visit>
bool forEachCodePoint(QStringView text, Visit visit)
{
    const qsizetype size = text.size();
    for (qsizetype index = 0; index < size; ++index) {
        char32_t character = text[index].unicode();
        if (QChar::isHighSurrogate(character) && index + 1 < size &&
            text[index + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(char16_t(character), text[index + 1].unicode());
            ++index;
        }
        if (!visit(character))
            return false;
    }
    return true;
}

} // namespace yorvel::detail
