/*
 * Compares, matches, converts and encodes the values that attributes hold. Texts are folded by the
 * cheapest route that fits (plain lowering for ASCII, a table for Latin letters, full
 * normalization for the rest), and every route has to give the same units, because one side of a
 * comparison may have gone through another route than the other. Values in a `QVariant` are
 * ordered by kind, and equality falls back on that ordering once nil, objects and lists are
 * settled. Coercion brings a value to the form its attribute keeps, which the tagged text encoding
 * relies on. The fold table is the one piece of shared state, built on first use and constant
 * afterwards.
 */
#include "storevalue.h"

#include "managedobject.h"

#include "../calendarday.h"
#include "../decimal.h"
#include "../icutext.h"

#include <QDateTime>
#include <QVarLengthArray>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tarnwick::platform::storevalue {

namespace {

bool isAscii(const QString &text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Full folding may lengthen a text ("ß" becomes "ss"), so the buffer starts with eight units to
// spare. When ICU gives no result, Qt's own folding stands in, so the caller gets a text either
// way.
QString fullCaseFold(const QString &text)
{
    std::optional<QString> folded = icuText(
        [&](UChar *buffer, int32_t capacity, UErrorCode *status) {
            return u_strFoldCase(buffer, capacity,
                                 reinterpret_cast<const UChar *>(text.constData()),
                                 int32_t(text.size()), U_FOLD_CASE_DEFAULT, status);
        },
        text.size() + 8);
    return folded ? *std::move(folded) : text.toCaseFolded();
}

// Expects canonically decomposed text: a composed "é" is a single letter to this loop and would
// keep its accent, while "e" followed by U+0301 loses the mark.
QString stripMarks(const QString &decomposed)
{
    QString result;
    result.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        char32_t codePoint = c.unicode();
        qsizetype width = 1;
        // A surrogate half has no useful category of its own, so a pair is joined before the
        // lookup and kept or dropped as a whole. An unpaired half goes through as a single unit
        // and is kept.
        if (c.isHighSurrogate() && i + 1 < decomposed.size() &&
            decomposed.at(i + 1).isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            width = 2;
        }
        if (QChar::category(codePoint) != QChar::Mark_NonSpacing)
            result.append(decomposed.mid(i, width));
        i += width - 1;
    }
    return result;
}

// Gives no value for what has no decimal form: infinities, NaN, texts that do not parse and kinds
// that are not numbers.
std::optional<Decimal> toDecimal(const QVariant &value)
{
    if (isDecimal(value))
        return value.value<Decimal>();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return Decimal(value.toBool() ? 1 : 0);
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return std::nullopt;
        // Going through the shortest text that reads back as the same double makes 0.1 the decimal
        // 0.1, not the long binary fraction the double really holds.
        const auto parsed =
            Decimal::fromString(QString::number(number, 'g', QLocale::FloatingPointShortest));
        if (!parsed)
            return std::nullopt;
        return *parsed;
    }
    // This case serves `coerce()`; `compareValues()` lets only numbers through to here, so a text
    // is not compared with a number by its digits.
    case QMetaType::QString: {
        const auto parsed = Decimal::fromString(value.toString());
        if (!parsed)
            return std::nullopt;
        return *parsed;
    }
    default:
        if (isNumber(value))
            return Decimal(std::int64_t(value.toLongLong()));
        return std::nullopt;
    }
}

bool isFloating(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

// Needs nothing but `<` from the type; when neither side is less, the result is 0.
template<typename T>
int order(const T &left, const T &right)
{
    return left < right ? -1 : (right < left ? 1 : 0);
}

// The order of the steps matters: decomposing splits the marks off so that `stripMarks()` can find
// them, and case is folded last. "É" becomes "E" plus U+0301, then "E", then "e". With case
// folding alone the mark stays as a separate unit, so composed and decomposed spellings of a text
// still fold alike.
QString foldSlowly(const QString &text, int options)
{
    QString result = text.normalized(QString::NormalizationForm_D);
    if (options & DiacriticInsensitive)
        result = stripMarks(result);
    if (options & CaseInsensitive)
        result = fullCaseFold(result);
    return result;
}

// The folded forms of U+0080–U+024F for each option set: the Latin letters of nearly every
// text here, so that most texts fold character by character without normalizing.
constexpr char16_t tableEnd = 0x250;

// Holds one row per option set, found at `options - 1`: 0 for case, 1 for diacritics, 2 for both.
// Folding unit by unit equals folding the whole text here because combining marks start at U+0300,
// past the table, so no character reorders or joins with its neighbour. Moving `tableEnd` beyond
// that point would break this.
struct FoldTable {
    struct Form {
        std::array<char16_t, 4> units{};
        int size = 0;
    };
    std::array<std::array<Form, tableEnd>, 3> forms;

    FoldTable()
    {
        // Starts at 1 because no options means no folding; such a request has no row, and callers
        // must deal with it before they index.
        for (int options = 1; options <= 3; ++options) {
            for (char16_t c = 0; c < tableEnd; ++c) {
                const QString folded = foldSlowly(QString(QChar(c)), options);
                Form &form = forms[std::size_t(options - 1)][c];
                // The cap keeps the copy below within `units`. A letter with two marks, such as
                // U+01D5, needs three units when only its case is folded.
                form.size = int(std::min<qsizetype>(folded.size(), 4));
                for (int i = 0; i < form.size; ++i)
                    form.units[std::size_t(i)] = folded.at(i).unicode();
            }
        }
    }
};

// The static is filled on the first call, which folds 592 characters for three option sets, and
// C++ makes that initialization happen once even when threads race to it.
const FoldTable &foldTable()
{
    static const FoldTable table;
    return table;
}

/// Folds `text` character by character through the table into `out`; false when a character
/// lies past the table (then only `foldText()` folds it). The same units `foldText()` gives.
bool foldThroughTable(QStringView text, int options, QVarLengthArray<char16_t, 128> &out)
{
    // The whole text is checked before anything is written, so `out` is unchanged when the result
    // is false. `options` must be 1 to 3, without `RightFolded`.
    for (QChar c : text) {
        if (c.unicode() >= tableEnd)
            return false;
    }
    const auto &forms = foldTable().forms[std::size_t(options - 1)];
    out.clear();
    for (QChar c : text) {
        const FoldTable::Form &form = forms[c.unicode()];
        for (int i = 0; i < form.size; ++i)
            out.append(form.units[std::size_t(i)]);
    }
    return true;
}

bool foldedViewOperation(TextOperation operation, QStringView a, QStringView b)
{
    switch (operation) {
    case TextOperation::Equal:
        return a == b;
    case TextOperation::NotEqual:
        return a != b;
    case TextOperation::Less:
        return compareCodePoints(a, b) < 0;
    case TextOperation::LessOrEqual:
        return compareCodePoints(a, b) <= 0;
    case TextOperation::Greater:
        return compareCodePoints(a, b) > 0;
    case TextOperation::GreaterOrEqual:
        return compareCodePoints(a, b) >= 0;
    case TextOperation::Contains:
        // Qt finds an empty text in every text; here an empty needle matches nothing, in all three
        // searches.
        return !b.isEmpty() && a.contains(b);
    case TextOperation::BeginsWith:
        return !b.isEmpty() && a.startsWith(b);
    case TextOperation::EndsWith:
        return !b.isEmpty() && a.endsWith(b);
    }
    return false;
}

} // namespace

QString foldText(const QString &text, int options)
{
    // Dropping `RightFolded` matters for more than tidiness: the remaining value, 1 to 3 after the
    // next check, picks the table row.
    options &= CaseInsensitive | DiacriticInsensitive;
    if (options == 0)
        return text;
    // ASCII has no marks and nothing to decompose, so lowering is all the folding it can need, and
    // without case folding the text returns unchanged.
    if (isAscii(text))
        return (options & CaseInsensitive) ? text.toLower() : text;
    // One character past the table sends the whole text the slow way, since a later combining mark
    // may have to be ordered together with what stands before it.
    for (QChar c : text) {
        if (c.unicode() >= tableEnd)
            return foldSlowly(text, options);
    }
    const auto &forms = foldTable().forms[std::size_t(options - 1)];
    // Four units per character is the most a table form holds, so the loop writes without bounds
    // checks. The rest of the buffer is uninitialized until `truncate()` cuts it off.
    QString result(text.size() * 4, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    qsizetype length = 0;
    for (QChar c : text) {
        const FoldTable::Form &form = forms[c.unicode()];
        for (int i = 0; i < form.size; ++i)
            out[length++] = form.units[std::size_t(i)];
    }
    result.truncate(length);
    return result;
}

// The first differing unit decides; when one text is the beginning of the other, the shorter comes
// first.
int compareCodePoints(QStringView left, QStringView right)
{
    const qsizetype length = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t a = left[i].unicode();
        const char16_t b = right[i].unicode();
        if (a == b)
            continue;
        // Surrogates (D800–DFFF) stand for code points above FFFF: lift them over E000–FFFF.
        const auto lift = [](char16_t unit) {
            // Surrogates move to F800–FFFF and E000–FFFF moves down to D800–F7FF, so the two
            // ranges swap places without overlapping. U+FFFD against U+10000, whose first unit is
            // D800, compares F7FD with F800 and comes first, where the raw units would put it
            // last.
            return unit >= 0xD800 && unit <= 0xDFFF ? unit + 0x2000
                                                    : (unit >= 0xE000 ? unit - 0x800 : unit);
        };
        return lift(a) < lift(b) ? -1 : 1;
    }
    return order(left.size(), right.size());
}

bool textOperation(TextOperation operation, int options, const QString &left, const QString &right)
{
    if (options & RightFolded)
        return textOperationOnFoldedRight(operation, options, left, right);
    return foldedTextOperation(operation, foldText(left, options), foldText(right, options));
}

// Takes the cheapest of three ways: ASCII is compared in place, short table text is folded into a
// local buffer, and the rest is folded into a new string. `foldedRight` must have been folded with
// the same options, as nothing here folds it again.
bool textOperationOnFoldedRight(TextOperation operation, int options, const QString &left,
                                const QString &foldedRight)
{
    const bool equality = operation == TextOperation::Equal || operation == TextOperation::NotEqual;
    const bool search = operation == TextOperation::Contains ||
                        operation == TextOperation::BeginsWith ||
                        operation == TextOperation::EndsWith;
    // Ordering operations skip this shortcut and compare folded units by code point below, like
    // those on any other text.
    if ((equality || search) && isAscii(left)) {
        // Folding ASCII only lowers it; a folded needle with other characters cannot match.
        bool holds = false;
        // When the right side is not ASCII, `holds` stays false, which answers Equal and the
        // searches with false and NotEqual with true.
        if (isAscii(foldedRight)) {
            const Qt::CaseSensitivity sensitivity =
                (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
            const QStringView text(left);
            switch (operation) {
            case TextOperation::Equal:
            case TextOperation::NotEqual:
                holds = text.compare(foldedRight, sensitivity) == 0;
                break;
            case TextOperation::Contains:
                holds = !foldedRight.isEmpty() && text.contains(foldedRight, sensitivity);
                break;
            case TextOperation::BeginsWith:
                holds = !foldedRight.isEmpty() && text.startsWith(foldedRight, sensitivity);
                break;
            case TextOperation::EndsWith:
                holds = !foldedRight.isEmpty() && text.endsWith(foldedRight, sensitivity);
                break;
            default:
                break;
            }
        }
        // The switch works out NotEqual as equality, so it is turned round here and nowhere else.
        return operation == TextOperation::NotEqual ? !holds : holds;
    }
    // Folded on the stack where the table folds it: evaluating over thousands of objects would
    // otherwise allocate a folded copy of each text.
    const int folding = options & (CaseInsensitive | DiacriticInsensitive);
    QVarLengthArray<char16_t, 128> folded;
    // The limit is on the unfolded length. 128 accented letters folded for case alone give 256
    // units, and the array then moves to the heap with the same result.
    if (folding != 0 && left.size() <= 128 && foldThroughTable(left, folding, folded))
        return foldedViewOperation(operation, QStringView(folded.data(), folded.size()),
                                   foldedRight);
    return foldedTextOperation(operation, foldText(left, options), foldedRight);
}

bool foldedTextOperation(TextOperation operation, const QString &a, const QString &b)
{
    return foldedViewOperation(operation, a, b);
}

// Case sensitivity is built into the expression, whereas diacritics are left to
// `matchesPattern()`, so both need the same options.
QRegularExpression compilePattern(const QString &pattern, int options)
{
    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption;
    if (options & CaseInsensitive)
        flags |= QRegularExpression::CaseInsensitiveOption;
    // The group keeps alternatives inside the anchors: without it, "a|b" would accept a text that
    // merely starts with "a" or ends with "b". `\z` is the very end, whereas `$` would also match
    // before a final line break.
    QRegularExpression expression(u"\\A(?:"_s + pattern + u")\\z"_s, flags);
    expression.optimize();
    return expression;
}

bool matchesPattern(const QRegularExpression &pattern, int options, const QString &text)
{
    if (!pattern.isValid())
        return false;
    const QString subject =
        (options & DiacriticInsensitive) ? foldText(text, DiacriticInsensitive) : text;
    return pattern.match(subject).hasMatch();
}

// The stored type has to be exactly `ManagedObject *`; a pointer stored as a derived type does not
// count. A null pointer of this type does.
bool isObject(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<ManagedObject *>();
}

bool isList(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QVariantList || id == QMetaType::QStringList ||
           value.metaType() == QMetaType::fromType<QList<ManagedObject *>>();
}

// Object lists are rewrapped element by element so that `valuesEqual()` can treat each entry as an
// object; the other list kinds use Qt's conversion.
QVariantList toList(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QList<ManagedObject *>>()) {
        QVariantList list;
        for (ManagedObject *object : value.value<QList<ManagedObject *>>())
            list.append(QVariant::fromValue(object));
        return list;
    }
    return value.toList();
}

// Gives -1, 0 or 1. No value means that there is no order, which callers must keep apart from 0:
// nil on either side, or kinds that do not mix, such as the text "5" and the number 5.
std::optional<int> compareValues(const QVariant &left, const QVariant &right)
{
    if (!left.isValid() || !right.isValid())
        return std::nullopt;
    // The usual case first: both of one plain kind.
    if (left.metaType() == right.metaType()) {
        switch (left.metaType().id()) {
        case QMetaType::Bool:
            return order(left.toBool(), right.toBool());
        case QMetaType::LongLong:
            // Reading through `constData()` skips the conversion machinery, and is valid only
            // because the type was just checked.
            return order(*static_cast<const qlonglong *>(left.constData()),
                         *static_cast<const qlonglong *>(right.constData()));
        case QMetaType::Int:
            return order(left.toInt(), right.toInt());
        case QMetaType::QString:
            return compareCodePoints(*static_cast<const QString *>(left.constData()),
                                     *static_cast<const QString *>(right.constData()));
        default:
            if (isDecimal(left))
                return order(*static_cast<const Decimal *>(left.constData()),
                             *static_cast<const Decimal *>(right.constData()));
            break;
        }
    }
    if (isNumber(left) && isNumber(right)) {
        // One decimal is enough to compare both sides as decimals, so the decimal 0.1 equals the
        // double 0.1. An infinity or NaN on the other side has no decimal form and leaves the pair
        // without an order.
        if (isDecimal(left) || isDecimal(right)) {
            const auto a = toDecimal(left);
            const auto b = toDecimal(right);
            if (!a || !b)
                return std::nullopt;
            return order(*a, *b);
        }
        if (isFloating(left) || isFloating(right))
            return order(left.toDouble(), right.toDouble());
        return order(left.toLongLong(), right.toLongLong());
    }
    const int leftId = left.metaType().id();
    const int rightId = right.metaType().id();
    if (leftId == QMetaType::QString && rightId == QMetaType::QString)
        return compareCodePoints(left.toString(), right.toString());
    // Comparing moments since the epoch makes the same instant equal in whatever time zones the
    // two values are expressed.
    if (leftId == QMetaType::QDateTime && rightId == QMetaType::QDateTime)
        return order(left.toDateTime().toMSecsSinceEpoch(), right.toDateTime().toMSecsSinceEpoch());
    if (leftId == QMetaType::QByteArray && rightId == QMetaType::QByteArray)
        return order(left.toByteArray(), right.toByteArray());
    return std::nullopt;
}

// Kinds without an order between them are unequal, not an error. Numbers of different types may be
// equal: true equals 1, and 1 equals 1.0.
bool valuesEqual(const QVariant &left, const QVariant &right)
{
    if (!left.isValid() || !right.isValid())
        return !left.isValid() && !right.isValid();
    // The usual case first, as compareValues would decide it.
    if (left.metaType() == right.metaType()) {
        switch (left.metaType().id()) {
        case QMetaType::Bool:
            return *static_cast<const bool *>(left.constData()) ==
                   *static_cast<const bool *>(right.constData());
        case QMetaType::LongLong:
            return *static_cast<const qlonglong *>(left.constData()) ==
                   *static_cast<const qlonglong *>(right.constData());
        case QMetaType::Int:
            return *static_cast<const int *>(left.constData()) ==
                   *static_cast<const int *>(right.constData());
        case QMetaType::QString:
            return *static_cast<const QString *>(left.constData()) ==
                   *static_cast<const QString *>(right.constData());
        default:
            break;
        }
    }
    if (isObject(left) || isObject(right)) {
        return isObject(left) && isObject(right) &&
               left.value<ManagedObject *>() == right.value<ManagedObject *>();
    }
    // Lists are equal when they have the same length and equal entries in the same order. The list
    // types may differ, so a `QStringList` can equal a `QVariantList` of the same texts; entries
    // that are lists are compared by recursion.
    if (isList(left) || isList(right)) {
        if (!isList(left) || !isList(right))
            return false;
        const QVariantList a = toList(left);
        const QVariantList b = toList(right);
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!valuesEqual(a.at(i), b.at(i)))
                return false;
        }
        return true;
    }
    const auto ordered = compareValues(left, right);
    return ordered && *ordered == 0;
}

// Two kinds of emptiness come back: an invalid `QVariant` inside the optional is nil, which every
// attribute type accepts here, and an empty optional means that the value does not fit.
std::optional<QVariant> coerce(const QVariant &value, AttributeType type)
{
    if (!value.isValid())
        return QVariant();
    const int id = value.metaType().id();
    // Values the setters give in the form the attribute keeps pass as they are: every value set
    // passes here.
    switch (type) {
    case AttributeType::Date:
        if (id == QMetaType::QDateTime &&
            static_cast<const QDateTime *>(value.constData())->timeSpec() == Qt::UTC)
            return value;
        break;
    case AttributeType::Decimal:
        if (isDecimal(value))
            return value;
        break;
    case AttributeType::Int64:
        if (id == QMetaType::LongLong)
            return value;
        break;
    case AttributeType::Int16:
    case AttributeType::Int32:
        // A fitting int is widened to 64 bits, the form in which all three integer types are
        // returned. An int outside the Int16 range, such as 40000, falls through to the general
        // switch, whose limit refuses it.
        if (id == QMetaType::Int) {
            const qint64 number = *static_cast<const int *>(value.constData());
            if (type == AttributeType::Int32 || (number <= 32767 && number >= -32768))
                return QVariant(number);
        }
        break;
    case AttributeType::Boolean:
        if (id == QMetaType::Bool)
            return value;
        break;
    default:
        break;
    }
    switch (type) {
    case AttributeType::String:
        if (id == QMetaType::QString)
            return value;
        return std::nullopt;
    case AttributeType::Date:
        if (id == QMetaType::QDateTime)
            return QVariant(value.toDateTime().toUTC());
        return std::nullopt;
    case AttributeType::Day:
        // Whatever time of the day was given, the object holds the day's start, as it will
        // when read back from the file.
        if (id == QMetaType::QDateTime) {
            const QDateTime start = startOfCalendarDay(calendarDay(value.toDateTime()));
            // A day without a valid start becomes nil rather than a refusal.
            return start.isValid() ? QVariant(start.toUTC()) : QVariant();
        }
        return std::nullopt;
    case AttributeType::Decimal:
        if (const auto decimal = toDecimal(value))
            return QVariant::fromValue(*decimal);
        return std::nullopt;
    case AttributeType::Int16:
    case AttributeType::Int32:
    case AttributeType::Int64: {
        qint64 number = 0;
        if (isDecimal(value)) {
            const Decimal decimal = value.value<Decimal>();
            // Fractions are refused, not rounded, and a decimal too large for 64 bits fails in the
            // text conversion just below.
            if (decimal.scale() > 0)
                return std::nullopt;
            bool ok = false;
            number = decimal.toString().toLongLong(&ok);
            if (!ok)
                return std::nullopt;
        } else if (isFloating(value)) {
            const double d = value.toDouble();
            // 3.0 passes and 2.5 does not. The bound of 9.0e18 lies below 2^63, about 9.22e18,
            // which keeps the cast defined, as casting a double out of range is undefined
            // behaviour.
            if (!std::isfinite(d) || std::trunc(d) != d || std::abs(d) > 9.0e18)
                return std::nullopt;
            number = qint64(d);
        } else if (isNumber(value)) {
            number = value.toLongLong();
        } else {
            return std::nullopt;
        }
        const qint64 limit = type == AttributeType::Int16   ? 32767
                             : type == AttributeType::Int32 ? 2147483647LL
                                                            : std::numeric_limits<qint64>::max();
        // The lower end is one further from zero than the upper: for Int16, 32767 and -32768 pass
        // while 32768 fails. Written as `-limit - 1`, it does not overflow for Int64 either.
        if (number > limit || number < -limit - 1)
            return std::nullopt;
        return QVariant(number);
    }
    case AttributeType::Boolean:
        if (isNumber(value))
            return QVariant(isDecimal(value) ? !value.value<Decimal>().isZero() : value.toBool());
        return std::nullopt;
    case AttributeType::Double:
        if (isDecimal(value))
            return QVariant(value.value<Decimal>().toDouble());
        if (isNumber(value))
            return QVariant(value.toDouble());
        return std::nullopt;
    case AttributeType::Binary:
        if (id == QMetaType::QByteArray)
            return value;
        return std::nullopt;
    case AttributeType::Variant:
        // Reduces every accepted value to one of the five kinds that `encodeVariant()` has a tag
        // for. Booleans are taken before the general number test, which would turn true into 1,
        // and floating values before the integer conversion, which would lose their fraction.
        if (id == QMetaType::Bool || id == QMetaType::QString || isDecimal(value))
            return value;
        if (isFloating(value))
            return QVariant(value.toDouble());
        if (isNumber(value))
            return QVariant(value.toLongLong());
        return std::nullopt;
    }
    return std::nullopt;
}

// Expects a value that `coerce()` accepted for a `Variant` attribute and that is not nil: the
// default case writes whatever is left as an integer. The number 7 becomes "i:7", 2.5 becomes
// "d:2.5", and the text "i:7" becomes "s:i:7", so a text that looks tagged still reads back as
// text.
QString encodeVariant(const QVariant &value)
{
    if (isDecimal(value))
        return u"n:"_s + value.value<Decimal>().toString();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? u"b:1"_s : u"b:0"_s;
    case QMetaType::Double:
        // The shortest form still has enough digits to read back as exactly the same double.
        return u"d:"_s + QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QString:
        return u"s:"_s + value.toString();
    default:
        return u"i:"_s + QString::number(value.toLongLong());
    }
}

// Only the first two characters are the tag; the body may contain further colons. An unknown or
// missing tag and a decimal that does not parse give nil, while an unreadable "d:" or "i:" body
// gives 0 and a "b:" body other than "1" gives false.
QVariant decodeVariant(const QString &text)
{
    const QString body = text.mid(2);
    if (text.startsWith(u"b:"_s))
        return QVariant(body == u"1"_s);
    if (text.startsWith(u"d:"_s))
        return QVariant(body.toDouble());
    if (text.startsWith(u"i:"_s))
        return QVariant(body.toLongLong());
    if (text.startsWith(u"n:"_s)) {
        if (const auto decimal = Decimal::fromString(body))
            return QVariant::fromValue(*decimal);
        return {};
    }
    if (text.startsWith(u"s:"_s))
        return QVariant(body);
    return {};
}

} // namespace tarnwick::platform::storevalue
