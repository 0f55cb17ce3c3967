#pragma once

#include <model/storedcodes.h>
#include <platform/store/objectcontext.h>
#include <platform/store/persistentstore.h>

#include <QDate>
#include <QDateTime>
#include <QSet>
#include <QString>

#include <memory>
#include <ostream>

inline void PrintTo(const QDateTime &date, std::ostream *stream)
{
    *stream << date.toString(Qt::ISODate).toStdString();
}

namespace tarnwick::test {

/// The preference keys of new payments and notifications cleared, a test double for bank
/// holidays in force, an in-memory document, and the clock pinnable; all put back at the end.
class PreferencesFixture {
public:
    PreferencesFixture();
    ~PreferencesFixture();
    PreferencesFixture(const PreferencesFixture &) = delete;
    PreferencesFixture &operator=(const PreferencesFixture &) = delete;

    static void clearDefaults();
    static void pin(const QDateTime &now);

    /// Makes \a day a bank holiday for the clearing number \a iid ("" for every bank).
    void addHoliday(QDate day, const QString &iid = QString());

    std::shared_ptr<platform::PersistentStore> store;
    std::unique_ptr<platform::ObjectContext> context;
    QSet<QString> holidays;
};

/// An account with a Swiss IBAN of the bank "00762" (iid "00762").
inline const QString ibanOfBank762 = QStringLiteral("CH9300762011623852957");

} // namespace tarnwick::test
