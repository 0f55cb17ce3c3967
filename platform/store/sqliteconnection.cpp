/*
 * Wraps an SQLite connection and its prepared statements, and converts between attribute values
 * and what the database stores. `Connection::open` configures the database and registers the tw_
 * functions, which SQLite calls back while it evaluates a query. `prepare` hands out statements
 * that the connection's cache owns, `prepareOwned` statements that the caller owns; either kind is
 * bound, stepped, read by column and then reset. `bindValue` and `columnValue` are the two
 * directions of one mapping by attribute type, so a change to the stored form in one needs the
 * same change in the other.
 */
#include "sqliteconnection.h"

#include "confinedfilesystem.h"
#include "storevalue.h"

#include "../calendarday.h"
#include "../decimal.h"

#include <QDateTime>
#include <QStringEncoder>
#include <QTimeZone>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

using namespace Qt::StringLiterals;

namespace tarnwick::platform::sqlite {

namespace {

// This is SQLite's SQLITE_TRANSIENT, spelled with C++ casts. It makes SQLite copy the data before
// the call returns, which is needed wherever the buffer is a local or belongs to the caller.
sqlite3_destructor_type transientData()
{
    return reinterpret_cast<sqlite3_destructor_type>(static_cast<intptr_t>(-1));
}

QString argumentText(sqlite3_value *value)
{
    // The text is asked for before its length, because this call may convert the value to UTF-16
    // and the byte count has to be that of the converted text. Two bytes make one QChar.
    const auto *text = static_cast<const void *>(sqlite3_value_text16(value));
    const int bytes = sqlite3_value_bytes16(value);
    return QString(static_cast<const QChar *>(text), bytes / 2);
}

// tw_text(operation, options, left, right): the text operators of predicates, evaluated by
// the same code as in memory. NULL on either side is false.
void textFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    // The false result holds for NotEqual too: a NULL is not unequal to anything here. The
    // argument count is not checked because the function is registered for exactly four.
    if (sqlite3_value_type(arguments[2]) == SQLITE_NULL ||
        sqlite3_value_type(arguments[3]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto operation = storevalue::TextOperation(sqlite3_value_int(arguments[0]));
    const int options = sqlite3_value_int(arguments[1]);
    sqlite3_result_int(context,
                       storevalue::textOperation(operation, options, argumentText(arguments[2]),
                                                 argumentText(arguments[3])));
}

// tw_day(milliseconds): a day as a file keeps it, as the moment an object holds for it (the start
// of the day where the user is), so that a condition on a day compares what memory compares.
void dayFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int64(context, momentOfStoredDay(sqlite3_value_int64(arguments[0])));
}

// tw_fold(text, options): the folded form used for IN with [c]/[d].
void foldFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const QString folded =
        storevalue::foldText(argumentText(arguments[0]), sqlite3_value_int(arguments[1]));
    // The length is in bytes, two for each UTF-16 unit. `folded` ends with this function, so
    // SQLite has to take a copy.
    sqlite3_result_text16(context, folded.constData(), int(folded.size() * 2), transientData());
}

// SQLite calls this when it discards the pattern that `matchesFunction` stored with the statement.
void deletePattern(void *pattern)
{
    delete static_cast<QRegularExpression *>(pattern);
}

// tw_matches(text, pattern, options): whole-string match, compiled once per statement.
void matchesFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL ||
        sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const int options = sqlite3_value_int(arguments[2]);
    // The compiled pattern is kept with argument 1, the pattern text. SQLite holds such data from
    // row to row while that argument is constant in the statement, so a constant pattern is
    // compiled for the first row and found again for the following ones.
    auto *pattern = static_cast<QRegularExpression *>(sqlite3_get_auxdata(context, 1));
    if (!pattern) {
        pattern =
            new QRegularExpression(storevalue::compilePattern(argumentText(arguments[1]), options));
        sqlite3_set_auxdata(context, 1, pattern, deletePattern);
        // Storing hands ownership to SQLite, which may delete the object at once, for instance
        // when memory is short. The pointer is therefore fetched again instead of being used on,
        // and a null one gives no match.
        pattern = static_cast<QRegularExpression *>(sqlite3_get_auxdata(context, 1));
        if (!pattern) {
            sqlite3_result_int(context, 0);
            return;
        }
    }
    sqlite3_result_int(context,
                       storevalue::matchesPattern(*pattern, options, argumentText(arguments[0])));
}

// tw_deccmp(left, right): decimals stored as text, compared by value; NULL when either is.
void decimalCompareFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL ||
        sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const auto left = Decimal::fromString(argumentText(arguments[0]));
    const auto right = Decimal::fromString(argumentText(arguments[1]));
    // A text that is no decimal is treated like NULL, so it compares as neither smaller, equal nor
    // larger.
    if (!left || !right) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int(context, *left < *right ? -1 : (*right < *left ? 1 : 0));
}

// A decimal's stored text in its plain form: optional minus, digits, optional point and digits,
// no more digits than a decimal holds. Anything else goes through `Decimal::fromString`.
struct PlainDecimal {
    // Stays false for zero, so that "-0" and "0" compare as equal.
    bool negative = false;
    std::string_view whole;    // without leading zeros
    std::string_view fraction; // without trailing zeros
};

// Splits a text without allocating; the views in the result point into `text` and last only as
// long as it does. "-007.50" gives negative, whole "7" and fraction "5", while "0.00" leaves both
// parts empty. "+1", ".5", "5." and "1e3" give no value, and the caller then parses them in full.
std::optional<PlainDecimal> plainDecimal(std::string_view text)
{
    PlainDecimal plain;
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-') {
        plain.negative = true;
        ++at;
    }
    const std::size_t wholeStart = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        ++at;
    std::size_t wholeEnd = at;
    std::size_t fractionStart = at;
    std::size_t fractionEnd = at;
    if (at < text.size() && text[at] == '.') {
        fractionStart = ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        fractionEnd = at;
        if (fractionEnd == fractionStart)
            return std::nullopt;
    }
    // Digits are counted before zeros are stripped, so a text padded with many zeros may take the
    // slow way although its value is short.
    if (at != text.size() || wholeEnd == wholeStart ||
        (wholeEnd - wholeStart) + (fractionEnd - fractionStart) > std::size_t(Decimal::maxDigits))
        return std::nullopt;
    std::size_t first = wholeStart;
    while (first < wholeEnd && text[first] == '0')
        ++first;
    while (fractionEnd > fractionStart && text[fractionEnd - 1] == '0')
        --fractionEnd;
    plain.whole = text.substr(first, wholeEnd - first);
    plain.fraction = text.substr(fractionStart, fractionEnd - fractionStart);
    if (plain.whole.empty() && plain.fraction.empty())
        plain.negative = false; // zero has no sign
    return plain;
}

int compareMagnitudes(const PlainDecimal &left, const PlainDecimal &right)
{
    // Without leading zeros the longer whole part is the larger number: "100" beats "99" by length
    // alone. With equal lengths, comparing the characters in order gives the numeric order.
    if (left.whole.size() != right.whole.size())
        return left.whole.size() < right.whole.size() ? -1 : 1;
    if (const int order = left.whole.compare(right.whole); order != 0)
        return order;
    // Fractions compare digit by digit from the point, and a missing digit counts as 0: 0.5 is
    // above 0.49 at the first place, and 0.5 is below 0.51 at the second.
    const std::size_t length = std::max(left.fraction.size(), right.fraction.size());
    for (std::size_t i = 0; i < length; ++i) {
        const char a = i < left.fraction.size() ? left.fraction[i] : '0';
        const char b = i < right.fraction.size() ? right.fraction[i] : '0';
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

int comparePlain(const PlainDecimal &left, const PlainDecimal &right)
{
    if (left.negative != right.negative)
        return left.negative ? -1 : 1;
    const int order = compareMagnitudes(left, right);
    // Of two negative numbers the one with the larger magnitude is smaller: for -2 and -3 the
    // magnitudes give -1, which is turned into 1.
    return left.negative ? -order : order;
}

std::optional<Decimal> slowDecimal(std::string_view text)
{
    const auto parsed = Decimal::fromString(QString::fromUtf8(text.data(), qsizetype(text.size())));
    return parsed ? std::optional<Decimal>(*parsed) : std::nullopt;
}

std::string_view argumentUtf8(sqlite3_value *value)
{
    // The text is asked for before its length, as in `argumentText`. The view lies in SQLite's own
    // memory, so it must not be kept after the function returns.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return text ? std::string_view(text, std::size_t(sqlite3_value_bytes(value)))
                : std::string_view();
}

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

/// The text operators on ASCII texts, where folding only lowers letters; no value for the
/// operators and texts that need the full rules.
std::optional<bool> asciiTextOperation(storevalue::TextOperation operation, int options,
                                       std::string_view left, std::string_view right)
{
    using storevalue::TextOperation;
    // The remaining operators go to `storevalue::textOperation` through the caller, as does a text
    // with a byte of 0x80 or above on either side.
    if (operation != TextOperation::Equal && operation != TextOperation::NotEqual &&
        operation != TextOperation::Contains && operation != TextOperation::BeginsWith &&
        operation != TextOperation::EndsWith)
        return std::nullopt;
    if (!isAscii(left) || !isAscii(right))
        return std::nullopt;
    const bool caseless = options & storevalue::CaseInsensitive;
    const auto same = [caseless](char a, char b) {
        return caseless ? lowered(a) == lowered(b) : a == b;
    };
    // Needs `at + right.size()` to be within `left`; each caller checks the sizes first, since
    // there is no bounds check here.
    const auto matchesAt = [&](std::size_t at) {
        for (std::size_t i = 0; i < right.size(); ++i) {
            if (!same(left[at + i], right[i]))
                return false;
        }
        return true;
    };
    switch (operation) {
    case TextOperation::Equal:
    case TextOperation::NotEqual: {
        // Two empty texts are equal: the sizes agree and `matchesAt` has nothing to compare. The
        // other three operators give false for an empty right side.
        const bool equal = left.size() == right.size() && matchesAt(0);
        return operation == TextOperation::Equal ? equal : !equal;
    }
    case TextOperation::Contains:
        if (right.empty() || right.size() > left.size())
            return false;
        // For "banana" and "nan" the positions 0 to 3 are possible and the match is found at 2.
        // The addition in the condition avoids an unsigned subtraction.
        for (std::size_t at = 0; at + right.size() <= left.size(); ++at) {
            if (matchesAt(at))
                return true;
        }
        return false;
    case TextOperation::BeginsWith:
        return !right.empty() && right.size() <= left.size() && matchesAt(0);
    case TextOperation::EndsWith:
        // The size test has to come before the subtraction, which would wrap around for a right
        // side longer than the left.
        return !right.empty() && right.size() <= left.size() &&
               matchesAt(left.size() - right.size());
    default:
        return std::nullopt;
    }
}

// tw_text for UTF-8 databases: ASCII texts are compared where they lie, without a UTF-16 copy.
void textFunctionUtf8(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[2]) == SQLITE_NULL ||
        sqlite3_value_type(arguments[3]) == SQLITE_NULL) {
        sqlite3_result_int(context, 0);
        return;
    }
    const auto operation = storevalue::TextOperation(sqlite3_value_int(arguments[0]));
    const int options = sqlite3_value_int(arguments[1]);
    const std::string_view left = argumentUtf8(arguments[2]);
    const std::string_view right = argumentUtf8(arguments[3]);
    // Tests whether there is an answer, not whether the answer is true; a false one is also final
    // and is returned from here.
    if (const auto holds = asciiTextOperation(operation, options, left, right)) {
        sqlite3_result_int(context, *holds);
        return;
    }
    sqlite3_result_int(context, storevalue::textOperation(
                                    operation, options,
                                    QString::fromUtf8(left.data(), qsizetype(left.size())),
                                    QString::fromUtf8(right.data(), qsizetype(right.size()))));
}

// tw_deccmp for UTF-8 databases: plain decimal texts compare without being parsed.
void decimalCompareFunctionUtf8(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL ||
        sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const std::string_view leftText = argumentUtf8(arguments[0]);
    const std::string_view rightText = argumentUtf8(arguments[1]);
    const auto left = plainDecimal(leftText);
    const auto right = plainDecimal(rightText);
    // Both texts must be plain for the short way. If only one is, both are parsed, so that two
    // `Decimal` values are compared.
    if (left && right) {
        sqlite3_result_int(context, comparePlain(*left, *right));
        return;
    }
    const auto a = slowDecimal(leftText);
    const auto b = slowDecimal(rightText);
    if (!a || !b) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_int(context, *a < *b ? -1 : (*b < *a ? 1 : 0));
}

} // namespace

Statement::Statement(sqlite3_stmt *statement)
    : m_statement(statement)
{}

Statement::~Statement()
{
    // The statement owns its handle. A raw copy of the handle kept elsewhere, as in
    // `RowReplacement`, must not be used or finalized after this.
    sqlite3_finalize(m_statement);
}

// Besides ending the run this clears the parameters, so that a reused statement starts with NULL
// in each of them and not with values from its last use.
void Statement::reset()
{
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

// Unlike `reset`, keeps the bindings, so the statement can run again with the same values or with
// just some of them changed.
void Statement::rewind()
{
    sqlite3_reset(m_statement);
}

void Statement::bindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
}

void Statement::bindInt(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

void Statement::bindText(int index, const QString &text)
{
    // Texts go in as UTF-8, the encoding of the store's files, so that SQLite neither copies nor
    // converts them. They are encoded here in one pass into a buffer kept per parameter. A
    // surrogate, paired or lone, sends the text in as UTF-16 instead: SQLite pairs what pairs.
    if (index >= 1) {
        if (m_texts.size() < std::size_t(index))
            m_texts.resize(std::size_t(index));
        // Each parameter has a buffer of its own because the text is bound as SQLITE_STATIC below:
        // SQLite reads it during `step`, so it must stay unchanged until the parameter is bound
        // again or cleared.
        QByteArray &bytes = m_texts[std::size_t(index - 1)];
        // Three bytes for each UTF-16 unit is the most that the loops below write: "a" takes one,
        // "é" two and "€" three. This room is what lets them write without checking bounds.
        bytes.resize(text.size() * 3);
        char *out = bytes.data();
        bool surrogate = false;
        const auto *in = reinterpret_cast<const char16_t *>(text.constData());
        const char16_t *const end = in + text.size();
        // Most stored texts are ASCII: four characters at a time while they are.
        while (std::endian::native == std::endian::little && end - in >= 4) {
            std::uint64_t four;
            // Copied rather than read through a cast pointer, because the text need not be aligned
            // for a 64-bit read.
            std::memcpy(&four, in, sizeof four);
            // The mask covers the bits above 0x7f in each of the four units. "abcd" gives 0 and is
            // written as four bytes; an "é" (0xE9) leaves 0x80, and the loop below takes over from
            // the start of this group of four.
            if (four & 0xff80ff80ff80ff80ULL)
                break;
            out[0] = char(four);
            out[1] = char(four >> 16);
            out[2] = char(four >> 32);
            out[3] = char(four >> 48);
            out += 4;
            in += 4;
        }
        for (; in != end; ++in) {
            // Above ASCII the bits are spread over several bytes: "é" (U+00E9) becomes C3 A9, and
            // "€" (U+20AC) becomes E2 82 AC.
            const char16_t c = *in;
            if (c < 0x80) {
                *out++ = char(c);
            } else if (c < 0x800) {
                *out++ = char(0xc0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3f));
            } else if (QChar::isSurrogate(c)) {
                surrogate = true;
                break;
            } else {
                *out++ = char(0xe0 | (c >> 12));
                *out++ = char(0x80 | ((c >> 6) & 0x3f));
                *out++ = char(0x80 | (c & 0x3f));
            }
        }
        if (!surrogate) {
            // Cuts off the room that was not written, so that the size bound below is the length
            // of the encoded text.
            bytes.truncate(out - bytes.constData());
            sqlite3_bind_text(m_statement, index, bytes.constData(), int(bytes.size()),
                              SQLITE_STATIC);
            return;
        }
    }
    // The length is in bytes. The data belongs to the caller's string, so SQLite copies it, unlike
    // the buffer used above.
    sqlite3_bind_text16(m_statement, index, text.constData(), int(text.size() * 2),
                        transientData());
}

void Statement::bindVariant(int index, const QVariant &value)
{
    // Whole numbers and flags, the usual keys of a look-up, are bound without converting.
    switch (value.metaType().id()) {
    case QMetaType::Int:
        bindInt(index, *static_cast<const int *>(value.constData()));
        return;
    case QMetaType::LongLong:
        bindInt(index, *static_cast<const qlonglong *>(value.constData()));
        return;
    case QMetaType::Bool:
        bindInt(index, *static_cast<const bool *>(value.constData()) ? 1 : 0);
        return;
    default:
        break;
    }
    // An invalid variant, the form in which `columnValue` returns NULL, goes back in as NULL.
    if (!value.isValid()) {
        bindNull(index);
    } else if (storevalue::isDecimal(value)) {
        // Decimals are stored as text, which keeps their digits exact where a double would round;
        // this is why comparing them in SQL needs tw_deccmp.
        bindText(index, value.value<Decimal>().toString());
    } else {
        switch (value.metaType().id()) {
        case QMetaType::QString:
            bindText(index, value.toString());
            break;
        case QMetaType::QDateTime:
            bindInt(index, value.toDateTime().toMSecsSinceEpoch());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(m_statement, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            // `bytes` is a local, so SQLite has to copy the data before the block ends.
            sqlite3_bind_blob(m_statement, index, bytes.constData(), int(bytes.size()),
                              transientData());
            break;
        }
        // Other types are bound as whole numbers; QVariant yields 0 for a value it cannot convert.
        default:
            bindInt(index, value.toLongLong());
            break;
        }
    }
}

void Statement::bindValue(int index, const QVariant &value, AttributeType type)
{
    if (!value.isValid()) {
        bindNull(index);
        return;
    }
    // A value as its attribute keeps it is bound from its own data: every row of a save passes
    // here once per column.
    const QMetaType metaType = value.metaType();
    const void *data = value.constData();
    // A case whose value already has the attribute's own C++ type reads it through `data` and
    // returns. A different type breaks out of the switch to `bindVariant`, which goes by the
    // value's type alone. The exact type test comes first because the cast of `data` would
    // otherwise read the wrong kind of object.
    switch (type) {
    case AttributeType::Variant:
        // Variants are encoded whatever they contain, since `columnValue` decodes this column
        // without knowing the type of the value.
        bindText(index, storevalue::encodeVariant(value));
        return;
    case AttributeType::Boolean:
        if (metaType == QMetaType::fromType<bool>())
            bindInt(index, *static_cast<const bool *>(data) ? 1 : 0);
        else
            bindInt(index, value.toBool() ? 1 : 0);
        return;
    case AttributeType::String:
        if (metaType == QMetaType::fromType<QString>()) {
            bindText(index, *static_cast<const QString *>(data));
            return;
        }
        break;
    case AttributeType::Int16:
    case AttributeType::Int32:
    case AttributeType::Int64:
        if (metaType == QMetaType::fromType<qint64>()) {
            bindInt(index, *static_cast<const qint64 *>(data));
            return;
        }
        break;
    case AttributeType::Date:
        if (metaType == QMetaType::fromType<QDateTime>()) {
            bindInt(index, static_cast<const QDateTime *>(data)->toMSecsSinceEpoch());
            return;
        }
        break;
    case AttributeType::Day:
        if (metaType == QMetaType::fromType<QDateTime>()) {
            // A day is stored in a form of its own and not as the moment; `columnValue` and tw_day
            // turn it back with `momentOfStoredDay`.
            bindInt(index, storedDayOfMoment(*static_cast<const QDateTime *>(data)));
            return;
        }
        break;
    case AttributeType::Decimal:
        if (metaType == QMetaType::fromType<Decimal>()) {
            bindText(index, static_cast<const Decimal *>(data)->toString());
            return;
        }
        break;
    case AttributeType::Double:
        if (metaType == QMetaType::fromType<double>()) {
            sqlite3_bind_double(m_statement, index, *static_cast<const double *>(data));
            return;
        }
        break;
    case AttributeType::Binary:
        break;
    }
    bindVariant(index, value);
}

// True between a `step` that returned a row and the `reset` or the final `step`.
// `Connection::prepare` relies on it to keep statements that a caller is still reading.
bool Statement::isBusy() const
{
    return sqlite3_stmt_busy(m_statement) != 0;
}

// Returns SQLite's own code: SQLITE_ROW while there is a row to read, SQLITE_DONE at the end,
// otherwise an error.
int Statement::step()
{
    return sqlite3_step(m_statement);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

qint64 Statement::columnInt(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

namespace {

bool isAsciiText(const char *text, int bytes)
{
    // Collects the bits of all bytes and tests once at the end, which spares a branch for each
    // byte. No bytes at all count as ASCII.
    unsigned char any = 0;
    for (int i = 0; i < bytes; ++i)
        any |= static_cast<unsigned char>(text[i]);
    return any < 0x80;
}

} // namespace

// The view points into SQLite's memory and ends with the next `step` or `reset`, or when the same
// column is read in another form. NULL gives an empty view without data.
QByteArrayView Statement::columnUtf8(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QByteArrayView(text, sqlite3_column_bytes(m_statement, column));
}

QString textFromUtf8(const char *text, int bytes)
{
    // NULL and empty texts have no bytes and go on to `fromUtf8`, so the loop below runs only with
    // something to copy.
    if (bytes > 0 && isAsciiText(text, bytes)) {
        // Most stored texts are ASCII: widened directly, without the general decoder.
        QString result(bytes, Qt::Uninitialized);
        char16_t *out = reinterpret_cast<char16_t *>(result.data());
        for (int i = 0; i < bytes; ++i)
            out[i] = static_cast<unsigned char>(text[i]);
        return result;
    }
    return QString::fromUtf8(text, bytes);
}

QString Statement::columnText(int column) const
{
    // Read as stored: asking for UTF-16 would make SQLite convert into a buffer of its own
    // first.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return textFromUtf8(text, sqlite3_column_bytes(m_statement, column));
}

double Statement::columnDouble(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

// As with `columnUtf8`, the view is valid only while the statement stays on this row; a caller
// that needs the data longer has to copy it.
QByteArrayView Statement::columnBlob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return QByteArrayView(data, sqlite3_column_bytes(m_statement, column));
}

QVariant Statement::columnValue(int column, AttributeType type) const
{
    // Tested first because SQLite's typed readers turn NULL into 0 or an empty value, which could
    // not be told from a stored one.
    if (isNull(column))
        return {};
    switch (type) {
    case AttributeType::String:
        return columnText(column);
    case AttributeType::Date:
        return QDateTime::fromMSecsSinceEpoch(columnInt(column), Qt::UTC);
    case AttributeType::Day:
        return QDateTime::fromMSecsSinceEpoch(momentOfStoredDay(columnInt(column)), Qt::UTC);
    case AttributeType::Decimal: {
        // Read from a buffer on the stack: a number's text is short and ASCII.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        const int bytes = sqlite3_column_bytes(m_statement, column);
        constexpr int shortText = 64;
        // Longer or non-ASCII texts do not fit this short way and are parsed from a QString below.
        // Either way a text that is no decimal comes back as an invalid variant, just as NULL
        // does.
        if (bytes > 0 && bytes <= shortText && isAsciiText(text, bytes)) {
            std::array<char16_t, shortText> units;
            for (int i = 0; i < bytes; ++i)
                units[std::size_t(i)] = static_cast<unsigned char>(text[i]);
            const auto decimal = Decimal::fromString(QStringView(units.data(), bytes));
            return decimal ? QVariant::fromValue(*decimal) : QVariant();
        }
        const auto decimal = Decimal::fromString(columnText(column));
        return decimal ? QVariant::fromValue(*decimal) : QVariant();
    }
    case AttributeType::Int16:
    case AttributeType::Int32:
    case AttributeType::Int64:
        // All three widths are read as qint64, the type that `bindValue` binds without converting.
        return QVariant(columnInt(column));
    case AttributeType::Boolean:
        return QVariant(columnInt(column) != 0);
    case AttributeType::Double:
        return QVariant(sqlite3_column_double(m_statement, column));
    case AttributeType::Binary: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
        // This makes a copy, so unlike the view from `columnBlob` the value outlives the row.
        return QByteArray(data, sqlite3_column_bytes(m_statement, column));
    }
    case AttributeType::Variant:
        return storevalue::decodeVariant(columnText(column));
    }
    return {};
}

Connection::Connection(sqlite3 *database)
    : m_database(database)
{}

Connection::~Connection()
{
    // The cached statements are finalized before the connection is closed. Should one from
    // `prepareOwned` still exist, `sqlite3_close_v2` puts off the actual closing until that one is
    // finalized.
    m_statements.clear();
    sqlite3_close_v2(m_database);
}

bool Connection::isIdle() const
{
    // Autocommit is off while a transaction begun with BEGIN is open.
    if (!sqlite3_get_autocommit(m_database))
        return false;
    // Walks the statements that SQLite itself lists for the connection, so those made by
    // `prepareOwned` or prepared on the raw handle count as well as the cached ones.
    for (sqlite3_stmt *statement = sqlite3_next_stmt(m_database, nullptr); statement;
         statement = sqlite3_next_stmt(m_database, statement)) {
        if (sqlite3_stmt_busy(statement))
            return false;
    }
    return true;
}

Expected<std::unique_ptr<Connection>, StoreError> Connection::open(const QString &uri, int flags)
{
    sqlite3 *database = nullptr;
    // Only the file and its own journal and log: what a journal names besides is never followed.
    const int code =
        sqlite3_open_v2(uri.toUtf8().constData(), &database,
                        flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, confinedfilesystem::name());
    // A failed open usually still yields a handle, which holds the message and has to be closed.
    // There is none when memory ran out, and then the text comes from the code alone. The message
    // must be copied before the close.
    if (code != SQLITE_OK) {
        const QString message = database ? QString::fromUtf8(sqlite3_errmsg(database))
                                         : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_close_v2(database);
        return Unexpected(StoreError{StoreError::Code::OpenFailed, code & 0xff, message});
    }
    sqlite3_extended_result_codes(database, 0);
    // A statement that meets another connection's lock keeps trying for up to five seconds before
    // it fails as busy.
    sqlite3_busy_timeout(database, 5000);
    // Comes before the first SQL on this connection, so the restrictions are in place when SQLite
    // first reads the file's schema.
    runNothingTheFileHolds(database);
    // SQLite refuses to read a row larger than this before it loads any of it, so a value of
    // hundreds of megabytes in a file is an error, not an allocation.
    sqlite3_limit(database, SQLITE_LIMIT_LENGTH, Connection::maximumRowBytes);
    // With no attached databases allowed, an ATTACH statement fails and the connection stays with
    // its one file.
    sqlite3_limit(database, SQLITE_LIMIT_ATTACHED, 0);
    // SQLite keeps 2 MB of pages by default: a document of 100,000 payments is some 60 MB, and
    // a save of changes spread over it read its pages again from the file, every save. Up to
    // 64 MB are kept; they are taken only as pages are read.
    sqlite3_exec(database, "PRAGMA cache_size=-65536", nullptr, nullptr, nullptr);
    // Deterministic promises the same result for the same arguments, which lets SQLite evaluate a
    // call with constant arguments once instead of for each row.
    const int deterministic = SQLITE_UTF16 | SQLITE_DETERMINISTIC;
    sqlite3_create_function16(database, u"tw_text", 4, deterministic, nullptr, textFunction,
                              nullptr, nullptr);
    sqlite3_create_function16(database, u"tw_fold", 2, deterministic, nullptr, foldFunction,
                              nullptr, nullptr);
    sqlite3_create_function16(database, u"tw_matches", 3, deterministic, nullptr, matchesFunction,
                              nullptr, nullptr);
    sqlite3_create_function16(database, u"tw_deccmp", 2, deterministic, nullptr,
                              decimalCompareFunction, nullptr, nullptr);
    // Not deterministic: its answer follows the time zone.
    sqlite3_create_function16(database, u"tw_day", 1, SQLITE_UTF16, nullptr, dayFunction, nullptr,
                              nullptr);
    // The same functions once more for UTF-8 databases, which SQLite then calls without
    // converting every argument to UTF-16.
    const int deterministicUtf8 = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Only tw_text and tw_deccmp have a UTF-8 form. SQLite picks the variant that fits the
    // database's encoding, so both variants of a function must give the same answers.
    sqlite3_create_function(database, "tw_text", 4, deterministicUtf8, nullptr, textFunctionUtf8,
                            nullptr, nullptr);
    sqlite3_create_function(database, "tw_deccmp", 2, deterministicUtf8, nullptr,
                            decimalCompareFunctionUtf8, nullptr, nullptr);
    return std::unique_ptr<Connection>(new Connection(database));
}

int Connection::execute(const QString &sql)
{
    // Runs the text directly, past the statement cache, and drops any rows. The caller gets
    // SQLite's code and reads the message from `lastMessage` before the next call.
    return sqlite3_exec(m_database, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

Statement *Connection::prepare(const QString &sql)
{
    // The cache goes by the exact SQL text. Asking for a text again resets the same statement, so
    // a caller that is still stepping it would lose its place; nested use of one text needs
    // `prepareOwned`.
    auto found = m_statements.find(sql);
    if (found != m_statements.end()) {
        found->second->reset();
        return found->second.get();
    }
    std::unique_ptr<Statement> owned = prepareOwned(sql);
    if (!owned)
        return nullptr;
    // Texts with varying numbers of parameters (IN lists) would grow the cache without end;
    // statements being stepped by a caller further up stay.
    if (m_statements.size() >= 256) {
        // Drops every idle statement at once: with 256 entries of which 2 are busy, 254 go and the
        // cache holds 3 after the insertion below. A pointer from an earlier `prepare` may
        // therefore dangle after a later one, unless its statement is being stepped.
        for (auto it = m_statements.begin(); it != m_statements.end();) {
            if (it->second->isBusy())
                ++it;
            else
                it = m_statements.erase(it);
        }
    }
    // Taken before the move, which leaves `owned` empty.
    Statement *raw = owned.get();
    m_statements.emplace(sql, std::move(owned));
    return raw;
}

std::unique_ptr<Statement> Connection::prepareOwned(const QString &sql)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // The persistent flag tells SQLite that the statement will be kept and reused for long, so
    // that it does not take up the small, fast memory meant for short-lived ones.
    if (sqlite3_prepare_v3(m_database, utf8.constData(), int(utf8.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return std::make_unique<Statement>(statement);
}

int Connection::lastCode() const
{
    // The low byte is the primary code: 2067, a violated unique constraint, becomes 19, the
    // general constraint error. Like the message, it describes the latest call on the connection.
    return sqlite3_errcode(m_database) & 0xff;
}

QString Connection::lastMessage() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_database));
}

int Connection::lastSystemError() const
{
    // The operating system's error number behind a failed open or file access, for cases in which
    // SQLite's own code says only that it went wrong.
    return sqlite3_system_errno(m_database);
}

QString quoted(const QString &name)
{
    // In double quotes a name is read as an identifier even if it is an SQL keyword, such as
    // ORDER.
    return u'"' + name + u'"';
}

void runNothingTheFileHolds(sqlite3 *database)
{
    // These settings belong to the connection and not to the file, so they have to be made for
    // each one opened. Triggers and views stored in the file are switched off, so a statement here
    // does only what its own text says.
    sqlite3_db_config(database, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(database, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    // Expressions in the file's schema, such as those of CHECK constraints and indexes, may then
    // call only functions marked as innocuous. The tw_ functions are registered without that mark,
    // so a schema cannot call them.
    sqlite3_db_config(database, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Defensive mode refuses SQL that could damage the database file, such as direct writes to the
    // schema table.
    sqlite3_db_config(database, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(database, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
}

} // namespace tarnwick::platform::sqlite
