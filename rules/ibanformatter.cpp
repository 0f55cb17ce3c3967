/*
 * Converts between typed text and compact IBANs and regroups the text during typing. Both ways of
 * reading a value first ask `error`, which removes blanks, upper-cases and runs the validator;
 * only when it finds nothing is the compact text returned. The typing path does not consult the
 * validator, because an unfinished IBAN would fail it: it checks the characters, regroups them and
 * works out the cursor.
 */
#include "ibanformatter.h"

#include <platform/text.h>

#include <QChar>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using Error = IBANValidator::Error;

// Must accept the same cases as `IBANValidator::isValid`, and `message` must give nothing for an
// accepted error; otherwise a text could be refused without a reason.
bool isAccepted(const std::optional<Error> &error)
{
    return !error || (error->code == Error::Code::unknownISO && error->checksumCorrect);
}

bool isLetterDigitOrMark(const QString &text)
{
    // Going by code points keeps a letter outside the basic plane whole; its two surrogates alone
    // would not count as letters. An empty text passes.
    for (const uint c : text.toUcs4()) {
        if (!QChar::isLetterOrNumber(c) && !QChar::isMark(c))
            return false;
    }
    return true;
}

// A blank before every character whose position is a positive multiple of four.
QString grouped(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.size() / 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            result.append(u' ');
        result.append(text[i]);
    }
    return result;
}

qsizetype blanksIn(QStringView text)
{
    return text.count(u' ');
}

QString letterTypeKey(IBANValidator::LetterType type)
{
    switch (type) {
    case IBANValidator::LetterType::digit:
        return u"iban.formatting.invalid_character.digits"_s;
    case IBANValidator::LetterType::uppercase:
        return u"iban.formatting.invalid_character.uppercased"_s;
    case IBANValidator::LetterType::letter:
        return u"iban.formatting.invalid_character.letter"_s;
    case IBANValidator::LetterType::space:
        return u"iban.formatting.invalid_character.space"_s;
    }
    return {};
}

} // namespace

// Old blanks go first, so grouping a grouped text changes nothing: "ch93 0076 2" becomes
// "CH9300762" and then "CH93 0076 2". Only U+0020 is removed; other white space would be counted
// as a character.
QString groupIBAN(const QString &text)
{
    QString compact = text;
    compact.remove(u' ');
    return grouped(compact.toUpper());
}

IBANFormatter::IBANFormatter(const QStringList &isoCodes,
                             std::shared_ptr<const IBANFormatsProvider> formats)
    : m_validator(isoCodes, std::move(formats))
{}

// Gives the codes as the validator stores them, upper-cased: after setting "ch,de" this is "CH,
// DE", which `setIsoCodesString` reads back to the same list.
QString IBANFormatter::isoCodesString() const
{
    return m_validator.isoCodes().join(u", "_s);
}

void IBANFormatter::setIsoCodesString(const std::optional<QString> &codes)
{
    QStringList list;
    if (codes) {
        for (const QString &part : codes->split(u','))
            list.append(platform::trimWhiteSpaceAndLineBreaks(part));
    }
    m_validator.setIsoCodes(list);
}

std::optional<LocalizedMessage> IBANFormatter::message(const Error &error,
                                                       const QStringList &isoCodes)
{
    switch (error.code) {
    case Error::Code::tooShort:
        return LocalizedMessage{u"iban.formatting.too_short"_s, {}};
    case Error::Code::tooLong:
        return LocalizedMessage{u"iban.formatting.too_long"_s, {}};
    case Error::Code::checksumIncorrect:
        return LocalizedMessage{u"iban.formatting.checksum_is_incorrect"_s, {}};
    case Error::Code::incorrectISO:
        return LocalizedMessage{u"iban.formatting.incorrect_iso"_s, {isoCodes.join(u", "_s)}};
    case Error::Code::firstLettersNotISO:
        return LocalizedMessage{u"iban.formatting.first_letters_should_be_ISO"_s, {}};
    case Error::Code::invalidCharacter:
        // The validator counts from 0, the user from 1. For errors found by `error` the position
        // refers to the text without blanks: the X in "CH93 00X" has index 6 and is reported as 7.
        return LocalizedMessage{u"iban.formatting.invalid_character"_s,
                                {error.character, qint64(error.position) + 1,
                                 LocalizedMessage{letterTypeKey(error.expected), {}}.text()}};
    case Error::Code::unknownISO:
        if (error.checksumCorrect)
            return std::nullopt;
        return LocalizedMessage{u"iban.formatting.unknown_iso.checksum_incorrect"_s, {}};
    case Error::Code::incorrectFormat:
        return LocalizedMessage{error.checksumCorrect
                                    ? u"iban.formatting.incorrect_format.checksum_correct"_s
                                    : u"iban.formatting.incorrect_format.checksum_incorrect"_s,
                                {}};
    }
    return std::nullopt;
}

std::optional<QString> IBANFormatter::stringForObjectValue(const QVariant &value) const
{
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString text = value.toString();
    // Validated as it stands, blanks included, so the value is expected in the compact form that
    // `objectValue` returns. Lower case is no obstacle, as the validator upper-cases its own copy.
    if (!isAccepted(m_validator.validate(text)))
        return std::nullopt;
    return groupIBAN(text);
}

std::optional<LocalizedMessage> IBANFormatter::error(const QString &text) const
{
    QString compact = text;
    compact.remove(u' ');
    // An empty text ends here too, so it has an error and `objectValue` gives no value for it.
    if (compact.size() < 3)
        return message(Error{Error::Code::tooShort}, m_validator.isoCodes());
    const std::optional<Error> error = m_validator.validate(compact.toUpper());
    // True for an empty optional as well, so `error` is sure to hold a value when it is
    // dereferenced below.
    if (isAccepted(error))
        return std::nullopt;
    return message(*error, m_validator.isoCodes());
}

std::optional<QVariant> IBANFormatter::objectValue(const QString &text) const
{
    if (error(text))
        return std::nullopt;
    QString compact = text;
    compact.remove(u' ');
    return QVariant(compact.toUpper());
}

platform::Expected<QVariant, QString> IBANFormatter::objectValueOrError(const QString &text) const
{
    if (const std::optional<LocalizedMessage> message = error(text))
        return platform::Unexpected(message->text());
    QString compact = text;
    compact.remove(u' ');
    return QVariant(compact.toUpper());
}

TextFormatter::PartialCheck IBANFormatter::isPartialStringValid(const QString &proposed) const
{
    // The text serves as its own original, with an empty selection at the end, so the branch for a
    // deleted selection cannot be taken.
    const PartialEdit edit =
        isPartialEditValid(proposed, {proposed.size(), 0}, proposed, {proposed.size(), 0});
    return {edit.isValid, edit.replacement};
}

EditingFormatter::PartialEdit IBANFormatter::isPartialEditValid(const QString &proposed,
                                                                Selection proposedSelection,
                                                                const QString &original,
                                                                Selection originalSelection) const
{
    // Positions outside the text would spoil the counts below. In a text of 9, a selection at 5
    // with length 10 is cut to length 4.
    const auto clamp = [](qsizetype value, const QString &text) {
        return qBound<qsizetype>(0, value, text.size());
    };
    const qsizetype proposedCursor = clamp(proposedSelection.location, proposed);
    const qsizetype originalStart = clamp(originalSelection.location, original);
    const qsizetype originalLength =
        clamp(originalStart + originalSelection.length, original) - originalStart;

    QString compact = proposed;
    compact.remove(u' ');
    // Cursor and selection start are compared and moved in blank-free counts, since regrouping
    // shifts the blanks: position 6 in "CH93 0" is 5 here.
    const qsizetype compactCursor =
        proposedCursor - blanksIn(QStringView(proposed).left(proposedCursor));
    const qsizetype compactOriginalStart =
        originalStart - blanksIn(QStringView(original).left(originalStart));

    // Refused without a replacement, so no regrouped text is offered. Tabs and line breaks fail
    // here as well, as only U+0020 was removed.
    if (!isLetterDigitOrMark(compact))
        return {false, std::nullopt, proposedSelection};
    // Has to come before the deletion branch, so that clearing the whole field is taken as it is.
    if (compact.isEmpty())
        return {true, std::nullopt, proposedSelection};

    // The cursor still stands where the old selection began, so nothing was typed in its place.
    // Deleting "0076" from "CH93 0076 2" puts both counts at 4, and the replacement is "CH93 2"
    // with the cursor at 5. Text typed over a selection moves the cursor on and is handled further
    // down.
    if (originalLength > 0 && compactCursor == compactOriginalStart) {
        // A deleted selection: the rest of the old text, regrouped, with the cursor where the
        // selection began.
        QString rest = original;
        rest.remove(originalStart, originalLength);
        QString withoutSpace;
        for (const QChar c : std::as_const(rest)) {
            if (!platform::isWhiteSpaceOrLineBreak(c.unicode()))
                withoutSpace.append(c);
        }
        return {false, groupIBAN(withoutSpace), proposedSelection};
    }

    // Upper-casing may lengthen a character ("ß"); the cursor stays behind the one typed.
    const QString upper = compact.toUpper();
    const qsizetype upperCursor = compactCursor == compact.size()
                                      ? upper.size()
                                      : compact.left(compactCursor).toUpper().size();
    // Counts the blanks before the cursor, at most as many as `grouped` inserts. In "CH930" a
    // cursor at 5 passes one blank and lands at 6. In "CH93" the limit 3 / 4 = 0 keeps it at 4,
    // where 4 / 4 would put it behind the end of the text.
    const qsizetype insertedBlanks =
        upper.isEmpty() ? 0 : std::min(upperCursor / 4, (upper.size() - 1) / 4);
    // Reported as not valid even when the grouped text equals the proposed one; the replacement is
    // what carries the new text and cursor.
    return {false, grouped(upper),
            Selection{upperCursor + insertedBlanks, proposedSelection.length}};
}

} // namespace tarnwick
