#include "text.h"

#include <QChar>

namespace tarnwick::platform {

bool isWhiteSpace(char32_t character)
{
    return character == U'\t' || QChar::category(character) == QChar::Separator_Space;
}

bool isWhiteSpaceOrLineBreak(char32_t character)
{
    const bool lineBreak = (character >= U'\n' && character <= U'\r') || character == 0x85 ||
                           character == 0x2028 || character == 0x2029;
    return lineBreak || isWhiteSpace(character);
}

} // namespace tarnwick::platform
