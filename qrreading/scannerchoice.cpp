#include "scannerchoice.h"

#include "scannersigns.h"

#include <QMap>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick::detail {

namespace {

using Field = QRBill::Field;
using Layout = ScannerText::Layout;
using Reading = ScannerText::Reading;
using Refusal = ScannerText::Refusal;

// How much the text of \a reading looks like what a device with that layout typed: signs a bill
// hardly holds count against it, towns that are their postal codes' and schemes in their form
// for it. It only chooses which of the readings that no evidence rules out opens.
int textScore(const Candidate &reading)
{
    const QStringList &lines = reading.lines;
    // A scheme's slashes separate its parts: "eBill/B/anna" holds no odd sign.
    QStringList text = lines;
    for (const Field field : {Field::alternativeProcedure1, Field::alternativeProcedure2})
        if (static_cast<int>(field) < text.size())
            text[static_cast<int>(field)].replace(u'/', u' ');
    int score = -2 * oddSigns(text.join(u'\n'));
    const auto unlisted = static_cast<int>(reading.unlistedTowns.size());
    score += 3 * (static_cast<int>(reading.towns.size()) - unlisted) - 3 * unlisted;
    static const QRegularExpression scheme(u"^\\w+/"_s);
    for (const Field field : {Field::alternativeProcedure1, Field::alternativeProcedure2}) {
        const QString line = lineOf(lines, field);
        if (!line.isEmpty())
            score += scheme.match(line).hasMatch() ? 1 : -1;
    }
    return score - 2 * static_cast<int>(schemesWithoutAt(lines).size());
}

void addFields(QList<Field> &fields, const QList<Field> &more)
{
    for (const Field field : more)
        if (!fields.contains(field))
            fields.append(field);
    std::sort(fields.begin(), fields.end());
}

} // namespace

QList<Field> differingFields(const QStringList &one, const QStringList &other)
{
    QList<Field> fields;
    const qsizetype count = std::max(one.size(), other.size());
    for (qsizetype index = 0; index <= static_cast<int>(Field::alternativeProcedure2); ++index)
        if (index < count && one.value(index) != other.value(index))
            fields.append(static_cast<Field>(index));
    return fields;
}

ReadingChoice chooseReading(const Candidate &asTyped, const QList<const Candidate *> &possible,
                            const ScannerText::Context &context)
{
    const auto scoreOf = [&](const Candidate *candidate) {
        return textScore(*candidate) + (context.lastDevice == candidate->device ? 1 : 0) +
               (!context.computerIsKeyboardMap && context.computer != Layout::unknown &&
                        candidate->computer == context.computer
                    ? 1
                    : 0);
    };
    const auto best = [&](const QList<const Candidate *> &among) {
        QList<int> scores;
        for (const Candidate *candidate : among)
            scores.append(scoreOf(candidate));
        const int top = *std::max_element(scores.cbegin(), scores.cend());
        QList<const Candidate *> found;
        for (qsizetype index = 0; index < among.size(); ++index)
            if (scores[index] == top)
                found.append(among[index]);
        return found;
    };
    const bool typedPossible = possible.contains(&asTyped);
    QList<const Candidate *> likeliest;
    if (typedPossible) {
        // Only a reading onto the keyboard map in use: where the map is not read, the text as
        // typed may well be the computer's own layout's.
        QList<const Candidate *> lettered;
        int most = 0;
        for (const Candidate *candidate : possible) {
            if (candidate == &asTyped || !context.computerIsKeyboardMap ||
                candidate->computer != context.computer)
                continue;
            int letters = 0;
            for (const int count :
                 lettersForSigns(asTyped.lines, {candidate->device, candidate->computer}))
                letters += count;
            if (letters > most) {
                most = letters;
                lettered.clear();
            }
            if (letters == most && letters > 0)
                lettered.append(candidate);
        }
        likeliest = lettered.isEmpty() ? QList<const Candidate *>{&asTyped} : best(lettered);
    } else {
        likeliest = best(possible);
    }
    ReadingChoice choice;
    const Candidate *&chosen = choice.chosen;
    chosen = likeliest.first();
    for (const Candidate *candidate : likeliest)
        if (candidate->device == context.lastDevice)
            chosen = candidate;
    // Where the likeliest readings give one bill, which device typed it changes no value: it
    // opens with what each may have lost named, rather than as a device that drops letters.
    choice.oneBill =
        std::all_of(likeliest.cbegin(), likeliest.cend(), [&](const Candidate *candidate) {
            return *candidate->bill == *likeliest.first()->bill;
        });
    if (choice.oneBill && chosen->mayHaveDropped)
        for (const Candidate *candidate : likeliest)
            if (!candidate->mayHaveDropped) {
                chosen = candidate;
                break;
            }
    choice.likeliest = likeliest;
    return choice;
}

std::optional<QStringList> withSignedFieldsOnly(const Candidate &asTyped, const Candidate &lettered)
{
    const QMap<Field, int> withSigns =
        lettersForSigns(asTyped.lines, {lettered.device, lettered.computer});
    const QList<Field> changedFields = differingFields(asTyped.lines, lettered.lines);
    if (std::all_of(changedFields.cbegin(), changedFields.cend(),
                    [&](Field field) { return withSigns.contains(field); }))
        return std::nullopt;
    QStringList lines = asTyped.lines;
    for (const Field field : withSigns.keys())
        lines[static_cast<int>(field)] = lineOf(lettered.lines, field);
    return lines;
}

platform::Expected<Reading, Refusal> readingOf(const ReadingChoice &choice,
                                               const Candidate &asTyped,
                                               const QList<const Candidate *> &possible,
                                               bool ruledOut, ScannerText::Evidence evidence)
{
    const Candidate *chosen = choice.chosen;
    const QList<const Candidate *> &likeliest = choice.likeliest;
    const bool typedPossible = possible.contains(&asTyped);
    Reading reading;
    reading.bill = *chosen->bill;
    reading.device = chosen->device;
    const bool typedAsIs = chosen == &asTyped;
    // What the chosen reading guessed is in doubt, and so is every field in which a reading
    // that the evidence leaves possible differs, with a device that loses characters every
    // text field. The same bill from a device that may have lost characters leaves nothing in
    // doubt where the text opens as typed: no reading of the text differs.
    QList<Field> &layoutFields = reading.layoutDoubtfulFields;
    addFields(layoutFields, chosen->uncertain);
    bool contested = false;
    bool droppedPossible = false;
    // The fields whose value may be another than the one that opens, as against those that may
    // only lack characters.
    QList<Field> changed;
    if (!typedAsIs)
        changed = differingFields(asTyped.lines, chosen->lines);
    for (const Candidate *candidate : possible) {
        if (candidate == chosen ||
            (*candidate->bill == reading.bill && (typedAsIs || !candidate->losesCharacters)))
            continue;
        contested = true;
        droppedPossible = droppedPossible || candidate->losesCharacters;
        addFields(layoutFields, differingFields(chosen->lines, candidate->lines));
        addFields(changed, differingFields(chosen->lines, candidate->lines));
        addFields(layoutFields, candidate->uncertain);
    }
    if (!layoutFields.isEmpty()) {
        reading.doubt = Reading::Doubt::otherLayout;
        // Bills from a US device and from a Swiss one, none as typed: nothing tells which is
        // meant. Between the two Swiss layouts the fields where they differ are named.
        const auto fromUS = [](const Candidate *c) { return c->device == Layout::us; };
        if (!typedPossible && !choice.oneBill &&
            std::any_of(likeliest.cbegin(), likeliest.cend(), fromUS) &&
            !std::all_of(likeliest.cbegin(), likeliest.cend(), fromUS))
            return platform::Unexpected(
                Refusal{Refusal::Reason::keyboardLayoutUnsure, {}, Layout::unknown, evidence});
    }
    // A US device that may drop what its layout lacks leaves every text field in doubt: where
    // only its readings are left, setting it right serves the user better than checking every
    // field.
    if (chosen->mayHaveDropped && !typedAsIs)
        return platform::Unexpected(
            Refusal{Refusal::Reason::keyboardLayout, {}, Layout::us, evidence});
    if (droppedPossible)
        addFields(layoutFields, filledTextFields(chosen->lines));
    if (!layoutFields.isEmpty() && reading.doubt == Reading::Doubt::none)
        reading.doubt = Reading::Doubt::otherLayout;
    // A Swiss device on a US computer types nothing it needs AltGr for, such as "@" or "#",
    // nor capitals with accents, such as "É".
    if (chosen->losesCharacters && !chosen->mayHaveDropped) {
        addFields(layoutFields, filledTextFields(chosen->lines));
        reading.doubt = Reading::Doubt::missingCharacters;
    }
    const QList<Field> withoutAt = schemesWithoutAt(chosen->lines);
    if (!withoutAt.isEmpty()) {
        addFields(layoutFields, withoutAt);
        if (reading.doubt == Reading::Doubt::none)
            reading.doubt = Reading::Doubt::missingCharacters;
    }
    for (const Field field : layoutFields)
        if (changed.contains(field))
            reading.changedFields.append(field);
    // A town that the directory does not list under its postal code is named, whatever the
    // device proved, for that reason of its own: a device that loses letters its layout has no
    // key for ("Ü" on a Swiss one, "ü" on a US one) types with the map and still changes it,
    // and a bill may be wrong.
    reading.unlistedTowns = chosen->unlistedTowns;
    reading.doubtfulFields = layoutFields;
    addFields(reading.doubtfulFields, reading.unlistedTowns);
    reading.layoutShown =
        (ruledOut || !typedAsIs) && !contested && reading.doubtfulFields.isEmpty();
    reading.evidence = evidence;
    return reading;
}

} // namespace tarnwick::detail
