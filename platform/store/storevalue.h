#pragma once

#include "storemodel.h"

#include "../decimal.h"

#include <QRegularExpression>
#include <QString>
#include <QVariant>

#include <optional>

namespace tarnwick::platform::storevalue {

// Value rules shared by the predicate evaluator, the SQL functions and sorting, so that SQL and
// memory select and order alike.

enum TextOption {
    CaseInsensitive = 1,
    DiacriticInsensitive = 2,
    /// For the SQL function: the right side comes folded already.
    RightFolded = 4,
};
enum class TextOperation {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    Contains,
    BeginsWith,
    EndsWith
};

/// Case folding is Unicode's full folding; diacritics go by decomposing and dropping the
/// non-spacing marks, so "É" folds to "e".
QString foldText(const QString &text, int options);
/// `left <operation> right` where only the right side is folded already (a constant folded
/// once); ASCII texts are compared without folding into a copy.
bool textOperationOnFoldedRight(TextOperation operation, int options, const QString &left,
                                const QString &foldedRight);
/// `left <operation> right` on texts folded already.
bool foldedTextOperation(TextOperation operation, const QString &left, const QString &right);
/// Code-point order (UTF-16 order differs above the surrogates).
int compareCodePoints(QStringView left, QStringView right);
/// `left <operation> right` after folding both with `options`.
bool textOperation(TextOperation operation, int options, const QString &left, const QString &right);
/// A whole-string match; an invalid pattern matches nothing.
QRegularExpression compilePattern(const QString &pattern, int options);
bool matchesPattern(const QRegularExpression &pattern, int options, const QString &text);

inline bool isDecimal(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<Decimal>();
}

/// Numbers of any kind, decimals among them; a text is no number, even when it reads as one.
/// Inline, for the modules that read store values with it and for every value a predicate
/// compares.
inline bool isNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return isDecimal(value);
    }
}

bool isObject(const QVariant &value);
bool isList(const QVariant &value);
QVariantList toList(const QVariant &value);

/// Orders two values of comparable kinds: numbers of any kind by value (decimals exactly),
/// texts by code point, dates to the millisecond. No value when they cannot be compared.
std::optional<int> compareValues(const QVariant &left, const QVariant &right);
/// Equality as predicates see it: nil equals only nil, objects by identity, numbers by value.
bool valuesEqual(const QVariant &left, const QVariant &right);

/// The value as the attribute keeps it, or no value when it cannot be one.
std::optional<QVariant> coerce(const QVariant &value, AttributeType type);

/// The tagged text a `Variant` attribute is stored as, and back.
QString encodeVariant(const QVariant &value);
QVariant decodeVariant(const QString &text);

} // namespace tarnwick::platform::storevalue
