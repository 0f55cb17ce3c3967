#include "groupkey.h"

#include "dateformatters.h"

#include <QStringList>
#include <QTimeZone>

#include <cstdio>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <mutex>

using namespace Qt::StringLiterals;

namespace tarnwick {

QString groupKey(const GroupKeyFields &fields)
{
    // Joined into one string made at its length: the order step makes a key per payment.
    const QString parts[] = {
        fields.currency.value_or(QString()).toLower(),
        fields.executionDate ? isoDateFormatter().string(*fields.executionDate) : QString(),
        fields.isSalary ? u"true"_s : u"false"_s,
        fields.isForeignSEPA ? u"foreignSEPA"_s : u"another"_s,
        fields.debitAccountNumber.value_or(QString()),
        fields.isHighPriority ? u"HIGH"_s : u"NORMAL"_s,
        fields.isISRMark ? u"1"_s : u"0"_s,
    };
    qsizetype length = qsizetype(std::size(parts)) - 1;
    for (const QString &part : parts)
        length += part.size();
    QString key;
    key.reserve(length);
    for (const QString &part : parts) {
        if (&part != parts)
            key.append(u'_');
        key.append(part);
    }
    return key;
}

const DateFormatter &identifierDateFormatter()
{
    // One formatter per time zone, made on first use and never changed, so that a zone switch
    // (tests, a user moving) still stamps local time.
    static std::mutex mutex;
    static std::map<QByteArray, std::unique_ptr<DateFormatter>> formatters;
    const std::lock_guard lock(mutex);
    std::unique_ptr<DateFormatter> &formatter = formatters[currentTimeZoneId()];
    if (!formatter) {
        auto made = DateFormatter::withPattern(u"yyMMddHHmmssSS"_s,
                                               QByteArrayLiteral("en_US_POSIX@calendar=gregorian"));
        Q_ASSERT(made.has_value());
        formatter = std::make_unique<DateFormatter>(std::move(*made));
    }
    return *formatter;
}

QDateTime uniqueIdentifierMoment(const QDateTime &now)
{
    // Shared by every document of the process: two windows may make orders at once.
    static std::mutex mutex;
    static qint64 lastHundredth = std::numeric_limits<qint64>::min();
    const std::lock_guard lock(mutex);
    qint64 hundredth = now.toMSecsSinceEpoch() / 10;
    if (hundredth <= lastHundredth)
        hundredth = lastHundredth + 1;
    lastHundredth = hundredth;
    return QDateTime::fromMSecsSinceEpoch(hundredth * 10, now.timeZone());
}

QString groupIdentifier(int groupIndex, const QDateTime &now)
{
    return u"BLVL-"_s + QString::number(groupIndex) + u'-' + identifierDateFormatter().string(now);
}

QString paymentIdentifier(int groupIndex, const QDateTime &now, int paymentNumber)
{
    return paymentIdentifier(groupIndex, identifierDateFormatter().string(now), paymentNumber);
}

QString paymentIdentifier(int groupIndex, QStringView stamp, int paymentNumber)
{
    // Made at its exact length: every payment of an order keeps its identifier until saved.
    char group[16];
    char number[16];
    const int groupLength = std::snprintf(group, sizeof group, "%d", groupIndex);
    const int numberLength = std::snprintf(number, sizeof number, "%d", paymentNumber);
    QString identifier;
    identifier.reserve(5 + groupLength + 1 + stamp.size() + 1 + numberLength);
    identifier.append(u"CLVL-"_s);
    identifier.append(QLatin1StringView(group, groupLength));
    identifier.append(u'-');
    identifier.append(stamp);
    identifier.append(u'-');
    identifier.append(QLatin1StringView(number, numberLength));
    return identifier;
}

} // namespace tarnwick
