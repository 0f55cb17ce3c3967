#pragma once

#include <platform/expected.h>

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace tarnwick {

/// Dates to text and back through ICU, in one locale and one time zone. The shared formatters
/// below are made once per locale and zone and only read afterwards; any thread may use them.
class DateFormatter {
public:
    enum class Error { InvalidPattern, Unavailable };
    enum class Style { None, Short, Medium };

    /// An ICU date pattern ("yyMMdd", "EEEE, d. MMMM y") in the given ICU locale id (the
    /// current locale when empty) and the current time zone. Two-digit years fall in the
    /// hundred years that start 80 years before now.
    static platform::Expected<DateFormatter, Error> withPattern(const QString &pattern,
                                                                const QByteArray &locale = {});
    /// The locale's own date and time styles; at least one of them is not `None`.
    static platform::Expected<DateFormatter, Error> withStyles(Style dateStyle, Style timeStyle,
                                                               const QByteArray &locale = {});

    DateFormatter(DateFormatter &&other) noexcept;
    DateFormatter &operator=(DateFormatter &&other) noexcept;
    ~DateFormatter();

    QString string(const QDateTime &dateTime) const;
    /// The day itself, whatever the time zone: it is taken at the start of that day.
    QString string(QDate date) const;
    /// The moment the whole text names, in local time; none unless all of it matches.
    std::optional<QDateTime> dateTime(QStringView text) const;
    std::optional<QDate> date(QStringView text) const;

private:
    struct State;
    explicit DateFormatter(std::unique_ptr<State> state);
    // The styles are ICU's UDateFormatStyle values, kept out of this header.
    static platform::Expected<DateFormatter, Error>
    open(int timeStyle, int dateStyle, const QByteArray &locale, const QString &pattern);

    std::unique_ptr<State> m_state;
};

/// "yyyy-MM-dd" in the POSIX locale and the Gregorian calendar: keys, file contents.
const DateFormatter &isoDateFormatter();
/// "dd.MM.yyyy" in the POSIX locale and the Gregorian calendar.
const DateFormatter &dottedDateFormatter();
/// The user's short date style.
const DateFormatter &shortDateFormatter();
/// The user's medium date style.
const DateFormatter &mediumDateFormatter();
/// The user's short date and short time styles.
const DateFormatter &shortDateTimeFormatter();
/// The user's medium date and short time styles.
const DateFormatter &mediumDateTimeFormatter();

/// The ICU locale id of the application's current locale (`QLocale()`), which tests may switch.
QByteArray currentLocaleId();
/// The IANA id of the current time zone, which follows TZ.
QByteArray currentTimeZoneId();

} // namespace tarnwick
