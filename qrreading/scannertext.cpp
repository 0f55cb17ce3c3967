#include "scannertext.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <optional>
#include <span>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

constexpr char16_t returnMark = ScannerText::returnMark;

// The ways a device's keyboard layout and the computer's may differ.
enum class MixUp { usOnSwissGerman, usOnSwissFrench, swissGermanOnUS, swissFrenchOnUS };
constexpr std::array mixUps{MixUp::usOnSwissGerman, MixUp::usOnSwissFrench, MixUp::swissGermanOnUS,
                            MixUp::swissFrenchOnUS};

// A key whose character differs between a US keyboard and the Swiss ones, with or without
// shift: what each types with it. Every other key types the same on all three (the letters
// but "y" and "z", the digits, the blank, "%", "," and ".").
struct Key {
    char16_t us;
    char16_t swissGerman;
    char16_t swissFrench;
};

// "^", "`" and "¨" are dead keys on the Swiss layouts: alone only before a blank, otherwise
// joined with the next letter.
constexpr Key differingKeys[] = {
    {u'`', u'§', u'§'}, {u'~', u'°', u'°'}, {u'!', u'+', u'+'}, {u'@', u'"', u'"'},
    {u'#', u'*', u'*'}, {u'$', u'ç', u'ç'}, {u'^', u'&', u'&'}, {u'&', u'/', u'/'},
    {u'*', u'(', u'('}, {u'(', u')', u')'}, {u')', u'=', u'='}, {u'-', u'\'', u'\''},
    {u'_', u'?', u'?'}, {u'=', u'^', u'^'}, {u'+', u'`', u'`'}, {u'y', u'z', u'z'},
    {u'Y', u'Z', u'Z'}, {u'z', u'y', u'y'}, {u'Z', u'Y', u'Y'}, {u'[', u'ü', u'è'},
    {u'{', u'è', u'ü'}, {u']', u'¨', u'¨'}, {u'}', u'!', u'!'}, {u'\\', u'$', u'$'},
    {u'|', u'£', u'£'}, {u';', u'ö', u'é'}, {u':', u'é', u'ö'}, {u'\'', u'ä', u'à'},
    {u'"', u'à', u'ä'}, {u'/', u'-', u'-'}, {u'?', u'_', u'_'}, {u'<', u';', u';'},
    {u'>', u':', u':'},
};

bool isDeadKey(char16_t character)
{
    return character == u'^' || character == u'`' || character == u'¨';
}

// A letter that a Swiss dead key makes with a vowel, as the dead key's character and the vowel.
std::optional<std::pair<char16_t, char16_t>> deadKeyLetter(QChar letter)
{
    static const QString circumflex = u"âêîôûÂÊÎÔÛ"_s;
    static const QString grave = u"àèìòùÀÈÌÒÙ"_s;
    static const QString diaeresis = u"äëïöüÿÄËÏÖÜ"_s;
    static const QString vowels = u"aeiouAEIOU"_s;
    static const QString diaeresisVowels = u"aeiouyAEIOU"_s;
    if (const qsizetype at = circumflex.indexOf(letter); at >= 0)
        return std::pair{u'^', vowels[at].unicode()};
    if (const qsizetype at = grave.indexOf(letter); at >= 0)
        return std::pair{u'`', vowels[at].unicode()};
    if (const qsizetype at = diaeresis.indexOf(letter); at >= 0)
        return std::pair{u'¨', diaeresisVowels[at].unicode()};
    return std::nullopt;
}

bool onUSComputer(MixUp mixUp)
{
    return mixUp == MixUp::swissGermanOnUS || mixUp == MixUp::swissFrenchOnUS;
}

char16_t swissOf(const Key &key, MixUp mixUp)
{
    const bool french = mixUp == MixUp::usOnSwissFrench || mixUp == MixUp::swissFrenchOnUS;
    return french ? key.swissFrench : key.swissGerman;
}

// The key that types \a us on a US keyboard and another character on the Swiss ones.
const Key *keyOfUS(char16_t us)
{
    for (const Key &key : differingKeys)
        if (key.us == us)
            return &key;
    return nullptr;
}

// The key that types \a swiss on the Swiss keyboard of \a mixUp and another on a US one.
const Key *keyOfSwiss(char16_t swiss, MixUp mixUp)
{
    for (const Key &key : differingKeys)
        if (swissOf(key, mixUp) == swiss)
            return &key;
    return nullptr;
}

bool isSeparator(QChar character)
{
    return character == returnMark || character == u'\n' || character == u'\r' ||
           character == u'\t';
}

using Layout = ScannerText::Layout;

Layout deviceOf(MixUp mixUp)
{
    switch (mixUp) {
    case MixUp::usOnSwissGerman:
    case MixUp::usOnSwissFrench:
        return Layout::us;
    case MixUp::swissGermanOnUS:
        return Layout::swissGerman;
    case MixUp::swissFrenchOnUS:
        return Layout::swissFrench;
    }
    return Layout::unknown;
}

// The mix-ups a computer with \a layout can see.
bool happensOn(MixUp mixUp, Layout computer)
{
    switch (computer) {
    case Layout::unknown:
        return true;
    case Layout::swissGerman:
        return mixUp == MixUp::usOnSwissGerman;
    case Layout::swissFrench:
        return mixUp == MixUp::usOnSwissFrench;
    case Layout::us:
        return onUSComputer(mixUp);
    }
    return false;
}

// The letter a Swiss dead key makes with \a next, or nothing.
std::optional<QChar> joinedWithDeadKey(char16_t dead, QChar next)
{
    static const QString vowels = u"aeiouAEIOU"_s;
    static const QString circumflex = u"âêîôûÂÊÎÔÛ"_s;
    static const QString grave = u"àèìòùÀÈÌÒÙ"_s;
    static const QString diaeresis = u"äëïöüÄËÏÖÜ"_s;
    const qsizetype at = vowels.indexOf(next);
    if (at < 0)
        return std::nullopt;
    switch (dead) {
    case u'^':
        return circumflex[at];
    case u'`':
        return grave[at];
    case u'¨':
        return diaeresis[at];
    default:
        return std::nullopt;
    }
}

bool isOddAt(const QString &text, qsizetype index, QChar character);

// \a text as a US device on a Swiss computer meant it; nothing when it holds a character that
// such a device cannot type there (what the Swiss layout types with AltGr, or on the key a US
// keyboard lacks). A letter that the Swiss layout types on a US sign's key is taken for that
// sign where the sign fits in its place, otherwise as passed on unchanged, which \a passedOn
// then tells.
std::optional<QString> undoUSOnSwiss(const QString &text, MixUp mixUp, bool &passedOn)
{
    // A sign that no text holds where a character arrived shows a device that passes on what
    // its layout lacks ("Fran$oise", "J[rg", "=o" for "ô"), as does a character no US key types.
    const auto alwaysOdd = [](QChar sign) { return isOddAt(QString(sign), 0, sign); };
    passedOn = false;
    for (const QChar character : text) {
        if (character.unicode() < 0x80 || character == u'£' || isSeparator(character))
            continue;
        const Key *key = keyOfSwiss(character.unicode(), mixUp);
        passedOn = passedOn || !key || alwaysOdd(QChar(key->us));
    }
    static const QString umlauts = u"äöüÄÖÜ"_s;
    QString meant;
    meant.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        const char16_t arrived = character.unicode();
        if (isSeparator(character)) {
            meant += character;
            continue;
        }
        // The bar is always the device's: a Swiss keyboard types it only with AltGr.
        if (arrived == u'£') {
            meant += u'|';
            continue;
        }
        if (const Key *key = keyOfSwiss(arrived, mixUp)) {
            const QChar sign(key->us);
            if (arrived < 0x80 || isOddAt(text, index, sign)) {
                meant += arrived < 0x80 ? sign : character;
                continue;
            }
            // A letter out of place is the sign: "läHôpital", "däété".
            const QChar after = index + 1 < text.size() ? text[index + 1] : QChar();
            const QChar before = index > 0 ? text[index - 1] : QChar();
            const bool accented = [](QChar c) {
                return c.unicode() >= 0x80 && c.isLetter();
            }(after) || (before.unicode() >= 0x80 && before.isLetter());
            // No German or French word ends in "ä" or "ö" ("Festö" is "Fest;").
            const bool endOfWord = before.isLetter() && !after.isLetter();
            const bool letterOutOfPlace = (character.isLower() && after.isUpper()) ||
                                          (umlauts.contains(character) && accented) ||
                                          ((arrived == u'ä' || arrived == u'ö') && endOfWord);
            meant += passedOn && !letterOutOfPlace ? character : sign;
            continue;
        }
        if (deadKeyLetter(character)) {
            // "=a" for "â" is no text: the letter was passed on.
            meant += character;
            continue;
        }
        if (arrived < 0x80 && (keyOfUS(arrived) || arrived == u'<' || arrived == u'>'))
            return std::nullopt;
        meant += character;
    }
    return meant;
}

// \a text as a Swiss device on a US computer meant it; nothing when it holds a character that a
// US computer does not type. A dead key joins the vowel after it, stands alone before a blank.
std::optional<QString> undoSwissOnUS(const QString &text, MixUp mixUp)
{
    QString meant;
    meant.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        if (isSeparator(character)) {
            meant += character;
            continue;
        }
        if (character.unicode() >= 0x80)
            return std::nullopt;
        const Key *key = keyOfUS(character.unicode());
        const char16_t typed = key ? swissOf(*key, mixUp) : character.unicode();
        if (isDeadKey(typed) && index + 1 < text.size()) {
            const QChar next = text[index + 1];
            if (const auto joined = joinedWithDeadKey(typed, next)) {
                meant += *joined;
                ++index;
                continue;
            }
            if (next == u' ')
                ++index;
        }
        meant += QChar(typed);
    }
    return meant;
}

// The bill of \a lines, with the form the standard gives billing information beside the rules
// every bill is checked by: it begins with two slashes, which a mixed-up layout changes ("//"
// arrives as "--" from a US device on a Swiss computer).
platform::Expected<QRBill, QRBill::Error> billOf(const QStringList &lines)
{
    auto bill = QRBill::fromLines(lines);
    if (bill && !bill->addInfoBillInfo.isEmpty() && !bill->addInfoBillInfo.startsWith(u"//"_s))
        return platform::Unexpected(
            QRBill::Error{QRBill::Error::Code::invalidField, 0, bill->addInfoBillInfo,
                          QRBill::Field::billingInformation, QRBill::Error::Problem::invalidValue});
    return bill;
}

// How far a reading came before it failed: the frame of the payload first, then the fields in
// their order.
int progress(const QRBill::Error &error)
{
    if (error.code != QRBill::Error::Code::invalidField)
        return -1;
    return static_cast<int>(error.field);
}

// Whether every Return in \a text follows a bar, and whether every run of them is even.
std::pair<bool, bool> returnRuns(const QString &text)
{
    bool afterBars = true;
    bool even = true;
    for (qsizetype index = 0; index < text.size();) {
        if (text[index] != returnMark) {
            ++index;
            continue;
        }
        const qsizetype start = index;
        while (index < text.size() && text[index] == returnMark)
            ++index;
        afterBars = afterBars && start > 0 && text[start - 1] == u'|' && index - start == 1;
        even = even && (index - start) % 2 == 0;
    }
    return {afterBars, even};
}

// Whether \a character at \a index of \a text is a sign that a bill's text hardly ever holds
// there, but a mixed-up layout leaves: what a key types on one layout where the other has a
// letter or a common sign.
bool isOddAt(const QString &text, qsizetype index, QChar character)
{
    static const QString odd = u"[]{}\\^`~|£§°¨<>_=*!$#\""_s;
    // Common between words, odd inside one: "S;hne" is "Söhne" from a Swiss device.
    static const QString oddInWord = u";:()?/&+"_s;
    if (odd.contains(character))
        return true;
    const QChar before = index > 0 ? text[index - 1] : QChar();
    const QChar after = index + 1 < text.size() ? text[index + 1] : QChar();
    // No German or French word has a "y" beside an umlaut: "Yürich" is a mixed-up "Zürich".
    static const QString umlauts = u"äöüÄÖÜ"_s;
    if ((character == u'y' || character == u'Y') &&
        (umlauts.contains(before) || umlauts.contains(after)))
        return true;
    if (!before.isLetter() || !after.isLetter())
        return false;
    if (oddInWord.contains(character))
        return true;
    // An apostrophe inside a word comes before a vowel, an "h" or a capital ("l'Hôpital",
    // "d'été", "O'Neill") or ends it with an "s"; "B'ckerei" is a US device's "Bäckerei".
    static const QString elided = u"aeiouhyâêîôûàèéìòùäëïöü"_s;
    const bool endsWithS =
        after == u's' && (index + 2 >= text.size() || !text[index + 2].isLetter());
    return character == u'\'' && !elided.contains(after.toLower()) && !after.isUpper() &&
           !endsWithS;
}

int oddSigns(const QString &text)
{
    int count = 0;
    for (qsizetype index = 0; index < text.size(); ++index)
        count += isOddAt(text, index, text[index]) ? 1 : 0;
    return count;
}

using Field = QRBill::Field;

// The fields a device may have typed letters of, and lost them.
constexpr Field textFields[] = {
    Field::creditorName,
    Field::creditorStreetOrAddressLine1,
    Field::creditorBuildingNumberOrAddressLine2,
    Field::creditorTown,
    Field::ultimateCreditorName,
    Field::ultimateCreditorStreetOrAddressLine1,
    Field::ultimateCreditorBuildingNumberOrAddressLine2,
    Field::ultimateCreditorTown,
    Field::ultimateDebtorName,
    Field::ultimateDebtorStreetOrAddressLine1,
    Field::ultimateDebtorBuildingNumberOrAddressLine2,
    Field::ultimateDebtorTown,
    Field::unstructuredMessage,
    Field::billingInformation,
    Field::alternativeProcedure1,
    Field::alternativeProcedure2,
};

// One way of reading a typed text.
struct Candidate {
    Layout device = Layout::unknown;
    QStringList lines;
    platform::Expected<QRBill, QRBill::Error> bill;
    int score = 0;
    /// Scored without the last bill's layout: the text alone.
    int textScore = 0;
    /// A US device on a Swiss computer whose text does not show that it passes letters on: it
    /// may have dropped some.
    bool mayHaveDropped = false;
};

QString lineOf(const QStringList &lines, Field field)
{
    return lines.value(static_cast<int>(field));
}

// The Swiss and Liechtenstein addresses of \a lines whose postal code the directory knows:
// each one's town field, and whether the town is one of its code's.
QList<std::pair<Field, bool>> postalTowns(const QStringList &lines,
                                          const ScannerText::Context &context)
{
    QList<std::pair<Field, bool>> found;
    if (!context.towns)
        return found;
    static const QRegularExpression combined(u"^(\\d{4})\\s+(.+)$"_s);
    for (const int first : {static_cast<int>(Field::creditorAddressType),
                            static_cast<int>(Field::ultimateCreditorAddressType),
                            static_cast<int>(Field::ultimateDebtorAddressType)}) {
        const QString country = lines.value(first + 6).trimmed().toUpper();
        if (country != u"CH"_s && country != u"LI"_s)
            continue;
        Field field = static_cast<Field>(first + 5);
        QString code = lines.value(first + 4).trimmed();
        QString town = lines.value(first + 5).trimmed();
        if (lines.value(first).trimmed().toUpper() == u"K"_s) {
            const auto match = combined.match(lines.value(first + 3).trimmed());
            if (!match.hasMatch())
                continue;
            field = static_cast<Field>(first + 3);
            code = match.captured(1);
            town = match.captured(2);
        }
        if (code.isEmpty() || town.isEmpty())
            continue;
        const QStringList towns = context.towns(code);
        if (towns.isEmpty())
            continue;
        const bool known = std::any_of(towns.cbegin(), towns.cend(), [&](const QString &name) {
            return town.compare(name, Qt::CaseInsensitive) == 0 ||
                   town.startsWith(name + u' ', Qt::CaseInsensitive);
        });
        found.append({field, known});
    }
    return found;
}

// How well the towns of \a lines agree with their postal codes: +1 for each town that is one
// of its code's, -1 for each that is not.
int postalAgreement(const QStringList &lines, const ScannerText::Context &context)
{
    int agreement = 0;
    for (const auto &[field, known] : postalTowns(lines, context))
        agreement += known ? 1 : -1;
    return agreement;
}

QList<Field> townsAgainstPostalCodes(const QStringList &lines, const ScannerText::Context &context)
{
    QList<Field> fields;
    for (const auto &[field, known] : postalTowns(lines, context))
        if (!known)
            fields.append(field);
    return fields;
}

// The alternative procedures of \a lines that lost the "@" of an address: an eBill line whose
// recipient holds a dot but no "@".
QList<Field> schemesWithoutAt(const QStringList &lines)
{
    QList<Field> fields;
    for (const Field field : {Field::alternativeProcedure1, Field::alternativeProcedure2}) {
        const QString line = lineOf(lines, field);
        const qsizetype recipient = line.lastIndexOf(u'/');
        if (line.startsWith(u"eBill"_s, Qt::CaseInsensitive) && recipient > 0 &&
            line.indexOf(u'.', recipient) > 0 && !line.contains(u'@'))
            fields.append(field);
    }
    return fields;
}

// How much the text of \a lines looks like what a device with that layout typed: signs a bill
// hardly holds count against it, towns that agree with their postal codes and schemes in
// their form for it.
int textScore(const QStringList &lines, const ScannerText::Context &context)
{
    int score = -2 * oddSigns(lines.join(u'\n')) + 3 * postalAgreement(lines, context);
    static const QRegularExpression scheme(u"^\\w+/"_s);
    for (const Field field : {Field::alternativeProcedure1, Field::alternativeProcedure2}) {
        const QString line = lineOf(lines, field);
        if (!line.isEmpty())
            score += scheme.match(line).hasMatch() ? 1 : -1;
    }
    return score - 2 * static_cast<int>(schemesWithoutAt(lines).size());
}

QList<Field> differingFields(const QStringList &one, const QStringList &other)
{
    QList<Field> fields;
    const qsizetype count = std::max(one.size(), other.size());
    for (qsizetype index = 0; index <= static_cast<int>(Field::alternativeProcedure2); ++index)
        if (index < count && one.value(index) != other.value(index))
            fields.append(static_cast<Field>(index));
    return fields;
}

QList<Field> filled(const QStringList &lines, std::span<const Field> fields)
{
    QList<Field> found;
    for (const Field field : fields)
        if (!lineOf(lines, field).trimmed().isEmpty())
            found.append(field);
    return found;
}

void addFields(QList<Field> &fields, const QList<Field> &more)
{
    for (const Field field : more)
        if (!fields.contains(field))
            fields.append(field);
    std::sort(fields.begin(), fields.end());
}

// Every way of reading \a text on the computer of \a context, as typed first; \a impossible
// tells whether a mix-up was ruled out by a character it cannot type.
QList<Candidate> candidatesOf(const QString &text, const ScannerText::Context &context,
                              bool &impossible)
{
    impossible = false;
    QList<Candidate> candidates;
    const auto add = [&](Layout device, const QString &meant, bool mayHaveDropped) {
        Candidate candidate;
        candidate.device = device;
        candidate.lines = ScannerText::typedLines(meant);
        candidate.bill = billOf(candidate.lines);
        candidate.mayHaveDropped = mayHaveDropped;
        candidate.textScore = textScore(candidate.lines, context);
        candidate.score = candidate.textScore + (context.lastDevice == device ? 1 : 0);
        candidates.append(candidate);
    };
    const Layout computer = context.computer;
    add(computer, text, false);
    for (const MixUp mixUp : mixUps) {
        if (!happensOn(mixUp, computer))
            continue;
        if (onUSComputer(mixUp)) {
            if (const auto meant = undoSwissOnUS(text, mixUp))
                add(deviceOf(mixUp), *meant, false);
            else
                impossible = true;
            continue;
        }
        bool passedOn = false;
        if (const auto meant = undoUSOnSwiss(text, mixUp, passedOn))
            add(Layout::us, *meant, !passedOn);
        else
            impossible = true;
    }
    return candidates;
}

} // namespace

QStringList ScannerText::typedLines(const QString &text)
{
    static const QRegularExpression withBars(u"\r\n|[|\n\r\t]"_s);
    static const QRegularExpression withoutBars(u"\r\n|[\n\r\t]"_s);
    QString lines = text;
    while (lines.endsWith(returnMark))
        lines.chop(1);
    if (!lines.contains(returnMark))
        return lines.split(withBars, Qt::KeepEmptyParts);
    const auto [afterBars, even] = returnRuns(lines);
    if (afterBars) {
        lines.remove(returnMark);
        return lines.split(withBars, Qt::KeepEmptyParts);
    }
    // Returns separate the lines, so a bar is part of a line's text.
    lines.replace(even ? QString(2, returnMark) : QString(returnMark), u"\n"_s);
    return lines.split(withoutBars, Qt::KeepEmptyParts);
}

bool ScannerText::hasTrailer(const QString &text)
{
    const QStringList lines = typedLines(text);
    return std::any_of(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.compare(u"EPD"_s, Qt::CaseInsensitive) == 0;
    });
}

QString ScannerText::undoUSLayoutOnSwissGerman(const QString &text)
{
    QString meant = text;
    for (QChar &character : meant)
        if (const Key *key = keyOfSwiss(character.unicode(), MixUp::usOnSwissGerman))
            character = QChar(key->us);
    return meant;
}

platform::Expected<ScannerText::Reading, ScannerText::Refusal>
ScannerText::read(const QString &text)
{
    return read(text, Context());
}

platform::Expected<ScannerText::Reading, ScannerText::Refusal>
ScannerText::read(const QString &text, const Context &context)
{
    bool ruledOut = false;
    const QList<Candidate> candidates = candidatesOf(text, context, ruledOut);
    const Candidate &asTyped = candidates.first();
    QList<const Candidate *> valid;
    for (const Candidate &candidate : candidates)
        if (candidate.bill)
            valid.append(&candidate);

    if (valid.isEmpty()) {
        // Where another layout's reading comes further than the text as typed, the layout is
        // the likelier fault.
        for (const Candidate &candidate : candidates)
            if (progress(candidate.bill.error()) > progress(asTyped.bill.error()))
                return platform::Unexpected(
                    Refusal{Refusal::Reason::keyboardLayout, {}, candidate.device});
        // A Swiss device types "|" with AltGr, which a US computer does not take: the lines
        // run together.
        if ((context.computer == Layout::us || context.computer == Layout::unknown) &&
            text.startsWith(u"SPC0200"_s, Qt::CaseInsensitive))
            return platform::Unexpected(
                Refusal{Refusal::Reason::keyboardLayout, {}, Layout::swissGerman});
        return platform::Unexpected(Refusal{Refusal::Reason::notABill, asTyped.bill.error()});
    }

    // The likeliest readings by what the text shows; the text as typed first among equals,
    // then the layout of the device's last bill.
    int best = valid.first()->score;
    for (const Candidate *candidate : valid)
        best = std::max(best, candidate->score);
    QList<const Candidate *> likeliest;
    for (const Candidate *candidate : valid)
        if (candidate->score == best)
            likeliest.append(candidate);
    const Candidate *chosen = likeliest.first();
    for (const Candidate *candidate : likeliest)
        if (candidate->device == context.lastDevice && chosen != &asTyped)
            chosen = candidate;

    Reading reading;
    reading.bill = *chosen->bill;
    reading.device = chosen->device;
    // Every valid reading that gives another bill and is not clearly less likely leaves the
    // fields where it differs in doubt; one clearly less likely by its text alone shows the
    // layout.
    bool contested = false;
    bool shown = true;
    bool droppedPossible = false;
    for (const Candidate *candidate : valid) {
        if (*candidate->bill == reading.bill)
            continue;
        contested = true;
        shown = shown && candidate->textScore < chosen->textScore;
        // The layout of the device's last bill chooses between readings, but leaves their
        // fields in doubt: another device may have typed this one.
        if (candidate->score < best - 1)
            continue;
        droppedPossible = droppedPossible || candidate->mayHaveDropped;
        addFields(reading.doubtfulFields, differingFields(chosen->lines, candidate->lines));
    }
    const bool typedAsIs = chosen == &asTyped;
    if (!reading.doubtfulFields.isEmpty()) {
        reading.doubt = Reading::Doubt::otherLayout;
        // Bills from a US device and from a Swiss one, none as typed: nothing tells which is
        // meant. Between the two Swiss layouts the fields where they differ are named.
        const auto fromUS = [](const Candidate *c) { return c->device == Layout::us; };
        if (!typedAsIs &&
            std::none_of(likeliest.cbegin(), likeliest.cend(),
                         [&](const Candidate *c) { return c == &asTyped; }) &&
            std::any_of(likeliest.cbegin(), likeliest.cend(), fromUS) &&
            !std::all_of(likeliest.cbegin(), likeliest.cend(), fromUS))
            return platform::Unexpected(
                Refusal{Refusal::Reason::keyboardLayoutUnsure, {}, Layout::unknown});
    }
    // A US device that may drop what its layout lacks leaves every text field in doubt: where
    // the text shows it is the one, setting it right serves the user better than checking
    // every field; where it may be, every text field is named.
    if (chosen->mayHaveDropped && !typedAsIs)
        return platform::Unexpected(Refusal{Refusal::Reason::keyboardLayout, {}, Layout::us});
    if (droppedPossible)
        addFields(reading.doubtfulFields, filled(chosen->lines, textFields));
    if (contested && (!typedAsIs || droppedPossible)) {
        addFields(reading.doubtfulFields, townsAgainstPostalCodes(chosen->lines, context));
        if (reading.doubt == Reading::Doubt::none && !reading.doubtfulFields.isEmpty())
            reading.doubt = Reading::Doubt::otherLayout;
    }
    // A Swiss device on a US computer types nothing it needs AltGr for, such as "@" or "#",
    // nor capitals with accents, such as "É".
    if (!typedAsIs &&
        (chosen->device == Layout::swissGerman || chosen->device == Layout::swissFrench)) {
        addFields(reading.doubtfulFields, filled(chosen->lines, textFields));
        reading.doubt = Reading::Doubt::missingCharacters;
    }
    const QList<Field> withoutAt = schemesWithoutAt(chosen->lines);
    if (!withoutAt.isEmpty()) {
        addFields(reading.doubtfulFields, withoutAt);
        if (reading.doubt == Reading::Doubt::none)
            reading.doubt = Reading::Doubt::missingCharacters;
    }
    reading.layoutShown =
        (contested || ruledOut || !typedAsIs) && shown && reading.doubtfulFields.isEmpty();
    return reading;
}

} // namespace tarnwick
