#include "dateformatters.h"

#include <platform/clock.h>
#include <platform/icutext.h>

#include <QLocale>
#include <QHash>
#include <QTimeZone>

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/uloc.h>

#include <map>
#include <tuple>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace tarnwick {

using platform::Expected;
using platform::Unexpected;

namespace {

// The fixed patterns must not follow the user: POSIX digits and names, Gregorian years.
constexpr char posixLocale[] = "en_US_POSIX@calendar=gregorian";

UDateFormatStyle icuStyle(DateFormatter::Style style)
{
    switch (style) {
    case DateFormatter::Style::None:
        return UDAT_NONE;
    case DateFormatter::Style::Short:
        return UDAT_SHORT;
    case DateFormatter::Style::Medium:
        return UDAT_MEDIUM;
    }
    return UDAT_NONE;
}

// ICU falls back to GMT for a zone it does not know; its own host zone is the better guess then.
QByteArray zoneForICU()
{
    const QByteArray zone = currentTimeZoneId();
    if (zone.isEmpty())
        return {};
    const QString id = QString::fromUtf8(zone);
    UChar canonical[128];
    UBool isSystem = false;
    UErrorCode status = U_ZERO_ERROR;
    ucal_getCanonicalTimeZoneID(reinterpret_cast<const UChar *>(id.utf16()),
                                static_cast<int32_t>(id.size()), canonical, 128, &isSystem,
                                &status);
    return U_SUCCESS(status) && isSystem ? zone : QByteArray();
}

} // namespace

struct DateFormatter::State {
    UDateFormat *format = nullptr;
    QByteArray zone;
    /// The zone as Qt knows it, made once: each QTimeZone made from a name copies the zone's
    /// table of transitions.
    QTimeZone timeZone;
    // ICU formatters keep a calendar they change while working, so one user at a time.
    std::mutex mutex;
    /// The texts of the moments formatted last. An order formats the same few days and one
    /// moment for thousands of payments, and ICU takes longer than the rest of their check;
    /// the pattern and zone never change, so a text once made stays right.
    QHash<qint64, QString> recent;

    ~State()
    {
        if (format)
            udat_close(format);
    }
};

DateFormatter::DateFormatter(std::unique_ptr<State> state)
    : m_state(std::move(state))
{}

DateFormatter::DateFormatter(DateFormatter &&other) noexcept = default;
DateFormatter &DateFormatter::operator=(DateFormatter &&other) noexcept = default;
DateFormatter::~DateFormatter() = default;

Expected<DateFormatter, DateFormatter::Error>
DateFormatter::open(int timeStyle, int dateStyle, const QByteArray &locale, const QString &pattern)
{
    auto state = std::make_unique<State>();
    state->zone = zoneForICU();
    if (!state->zone.isEmpty())
        state->timeZone = QTimeZone(state->zone);
    const QString zone = QString::fromUtf8(state->zone);
    const QByteArray localeId = locale.isEmpty() ? currentLocaleId() : locale;
    const bool hasPattern = dateStyle == UDAT_PATTERN;
    UErrorCode status = U_ZERO_ERROR;
    state->format =
        udat_open(static_cast<UDateFormatStyle>(timeStyle),
                  static_cast<UDateFormatStyle>(dateStyle), localeId.constData(),
                  zone.isEmpty() ? nullptr : reinterpret_cast<const UChar *>(zone.utf16()),
                  zone.isEmpty() ? 0 : static_cast<int32_t>(zone.size()),
                  hasPattern ? reinterpret_cast<const UChar *>(pattern.utf16()) : nullptr,
                  hasPattern ? static_cast<int32_t>(pattern.size()) : 0, &status);
    if (U_FAILURE(status) || !state->format)
        return Unexpected(hasPattern ? Error::InvalidPattern : Error::Unavailable);
    // Strict reading: "2025-02-30" is no date.
    udat_setLenient(state->format, false);
    return DateFormatter(std::move(state));
}

Expected<DateFormatter, DateFormatter::Error> DateFormatter::withPattern(const QString &pattern,
                                                                         const QByteArray &locale)
{
    if (pattern.isEmpty())
        return Unexpected(Error::InvalidPattern);
    return open(UDAT_PATTERN, UDAT_PATTERN, locale, pattern);
}

Expected<DateFormatter, DateFormatter::Error>
DateFormatter::withStyles(Style dateStyle, Style timeStyle, const QByteArray &locale)
{
    if (dateStyle == Style::None && timeStyle == Style::None)
        return Unexpected(Error::Unavailable);
    return open(icuStyle(timeStyle), icuStyle(dateStyle), locale, {});
}

static QString formatted(const UDateFormat *format, UDate moment)
{
    return platform::icuText([&](UChar *buffer, int32_t capacity, UErrorCode *status) {
               return udat_format(format, moment, buffer, capacity, nullptr, status);
           })
        .value_or(QString());
}

QString DateFormatter::string(const QDateTime &dateTime) const
{
    if (!dateTime.isValid())
        return {};
    const qint64 milliseconds = dateTime.toMSecsSinceEpoch();
    std::lock_guard locker(m_state->mutex);
    if (const auto found = m_state->recent.constFind(milliseconds); found != m_state->recent.cend())
        return *found;
    QString text = formatted(m_state->format, static_cast<UDate>(milliseconds));
    constexpr qsizetype remembered = 256;
    if (m_state->recent.size() >= remembered)
        m_state->recent.clear();
    m_state->recent.insert(milliseconds, text);
    return text;
}

QString DateFormatter::string(QDate date) const
{
    if (!date.isValid())
        return {};
    const QTimeZone zone = m_state->timeZone;
    // The start of the day, not midnight: some zones skip midnight when summer time begins.
    return string(zone.isValid() ? date.startOfDay(zone) : date.startOfDay());
}

namespace {

std::optional<UDate> parsed(const UDateFormat *format, QStringView text)
{
    if (!format)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t position = 0;
    const UDate moment =
        udat_parse(format, text.utf16(), static_cast<int32_t>(text.size()), &position, &status);
    if (U_FAILURE(status) || position != text.size())
        return std::nullopt;
    return moment;
}

struct DateFormatCloser {
    void operator()(UDateFormat *format) const { udat_close(format); }
};
using DateFormatPointer = std::unique_ptr<UDateFormat, DateFormatCloser>;

struct CalendarCloser {
    void operator()(UCalendar *calendar) const { ucal_close(calendar); }
};
using CalendarPointer = std::unique_ptr<UCalendar, CalendarCloser>;

enum class Calendar { UTC, Forward };

// A copy of the formatter whose calendar is either in UTC or lets a skipped wall time move on.
DateFormatPointer withCalendar(const UDateFormat *format, Calendar kind)
{
    UErrorCode status = U_ZERO_ERROR;
    DateFormatPointer copy(udat_clone(format, &status));
    CalendarPointer calendar(ucal_clone(udat_getCalendar(format), &status));
    if (U_FAILURE(status) || !copy || !calendar)
        return nullptr;
    switch (kind) {
    case Calendar::UTC:
        ucal_setTimeZone(calendar.get(), u"UTC", -1, &status);
        break;
    case Calendar::Forward:
        ucal_setAttribute(calendar.get(), UCAL_LENIENT, 1);
        ucal_setAttribute(calendar.get(), UCAL_SKIPPED_WALL_TIME, UCAL_WALLTIME_NEXT_VALID);
        break;
    }
    // The formatter takes a copy of the calendar.
    udat_setCalendar(copy.get(), calendar.get());
    return U_SUCCESS(status) ? std::move(copy) : nullptr;
}

} // namespace

std::optional<QDateTime> DateFormatter::dateTime(QStringView text) const
{
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime windowStart = platform::Clock::now().addYears(-80);
    std::lock_guard locker(m_state->mutex);
    UErrorCode status = U_ZERO_ERROR;
    // ICU's own window is taken from the real clock; ours follows the pinnable one.
    udat_set2DigitYearStart(m_state->format, static_cast<UDate>(windowStart.toMSecsSinceEpoch()),
                            &status);
    if (const auto moment = parsed(m_state->format, text))
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*moment));
    // A valid text may still name a wall time that the zone skips (the first hour of a summer
    // time day); a strict calendar refuses it, so check the text where no hour is skipped and
    // take the next wall time that exists.
    if (!parsed(withCalendar(m_state->format, Calendar::UTC).get(), text))
        return std::nullopt;
    if (const auto moment = parsed(withCalendar(m_state->format, Calendar::Forward).get(), text))
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*moment));
    return std::nullopt;
}

std::optional<QDate> DateFormatter::date(QStringView text) const
{
    const auto moment = dateTime(text);
    if (!moment)
        return std::nullopt;
    const QTimeZone zone = m_state->timeZone;
    return zone.isValid() ? moment->toTimeZone(zone).date() : moment->date();
}

namespace {

enum class Shared { ISO, Dotted, ShortDate, MediumDate, ShortDateTime, MediumDateTime };

Expected<DateFormatter, DateFormatter::Error> makeShared(Shared kind, const QByteArray &locale)
{
    using Style = DateFormatter::Style;
    switch (kind) {
    case Shared::ISO:
        return DateFormatter::withPattern(u"yyyy-MM-dd"_s, locale);
    case Shared::Dotted:
        return DateFormatter::withPattern(u"dd.MM.yyyy"_s, locale);
    case Shared::ShortDate:
        return DateFormatter::withStyles(Style::Short, Style::None, locale);
    case Shared::MediumDate:
        return DateFormatter::withStyles(Style::Medium, Style::None, locale);
    case Shared::ShortDateTime:
        return DateFormatter::withStyles(Style::Short, Style::Short, locale);
    case Shared::MediumDateTime:
        return DateFormatter::withStyles(Style::Medium, Style::Short, locale);
    }
    return Unexpected(DateFormatter::Error::Unavailable);
}

// One formatter per kind, locale and zone, made on first use and kept until the program ends,
// so that a reference handed out stays good after the user (or a test) switches either.
const DateFormatter &shared(Shared kind)
{
    static std::mutex s_mutex;
    // Found by its parts rather than by a key text made at every call: the order step asks for
    // the ISO formatter a few times per payment.
    static std::map<std::tuple<int, QByteArray, QByteArray>, std::unique_ptr<DateFormatter>>
        s_formatters;

    const bool fixed = kind == Shared::ISO || kind == Shared::Dotted;
    const auto key = std::make_tuple(
        static_cast<int>(kind),
        fixed ? QByteArray::fromRawData(posixLocale, sizeof posixLocale - 1) : currentLocaleId(),
        currentTimeZoneId());

    std::lock_guard locker(s_mutex);
    auto &slot = s_formatters[key];
    if (!slot) {
        auto made = makeShared(kind, std::get<1>(key));
        if (!made)
            made = makeShared(kind, posixLocale);
        if (!made)
            qFatal("ICU cannot make the shared date formatters; is its data installed?");
        slot = std::make_unique<DateFormatter>(std::move(made).value());
    }
    return *slot;
}

} // namespace

const DateFormatter &isoDateFormatter()
{
    return shared(Shared::ISO);
}

const DateFormatter &dottedDateFormatter()
{
    return shared(Shared::Dotted);
}

const DateFormatter &shortDateFormatter()
{
    return shared(Shared::ShortDate);
}

const DateFormatter &mediumDateFormatter()
{
    return shared(Shared::MediumDate);
}

const DateFormatter &shortDateTimeFormatter()
{
    return shared(Shared::ShortDateTime);
}

const DateFormatter &mediumDateTimeFormatter()
{
    return shared(Shared::MediumDateTime);
}

namespace {

QByteArray localeIdOf(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return "en_US_POSIX";
    // The BCP 47 tag carries the script where it matters (sr-Latn); ICU fills in the rest from
    // the same likely-subtag data that Qt used to shorten it.
    const QByteArray tag = locale.bcp47Name().toLatin1();
    char id[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        uloc_forLanguageTag(tag.constData(), id, ULOC_FULLNAME_CAPACITY, nullptr, &status);
    if (U_FAILURE(status) || length <= 0)
        return locale.name().toLatin1();
    return QByteArray(id, length);
}

} // namespace

// Asked for every date a formatter writes or reads: worked out once per locale.
QByteArray currentLocaleId()
{
    static std::mutex mutex;
    static std::optional<std::pair<QLocale, QByteArray>> known;
    const QLocale locale;
    std::lock_guard locker(mutex);
    if (!known || known->first != locale)
        known.emplace(locale, localeIdOf(locale));
    return known->second;
}

// Qt looks at the zone file again at every question, to notice a new zone of the system. With
// TZ set, the C library reads its zone once (`Clock::readTimeZoneOnce`), and so does this: the
// answer is kept for as long as TZ stays as it is.
QByteArray currentTimeZoneId()
{
    const QByteArray variable = qgetenv("TZ");
    if (variable.isEmpty())
        return QTimeZone::systemTimeZoneId();
    static std::mutex mutex;
    static std::optional<std::pair<QByteArray, QByteArray>> known;
    std::lock_guard locker(mutex);
    if (!known || known->first != variable)
        known.emplace(variable, QTimeZone::systemTimeZoneId());
    return known->second;
}

} // namespace tarnwick
