#include "preferencesfixture.h"

#include <model/documentmodel.h>
#include <platform/clock.h>
#include <platform/userdefaults.h>
#include <rules/bankholidaytest.h>
#include <rules/defaultexecutiondate.h>
#include <model/newpaymentdefaults.h>
#include <model/notificationsettings.h>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace tarnwick::test {

PreferencesFixture::PreferencesFixture()
{
    clearDefaults();
    auto opened = platform::PersistentStore::openInMemory(documentModel());
    EXPECT_TRUE(opened.has_value());
    store = *opened;
    auto created = platform::ObjectContext::create(store);
    EXPECT_TRUE(created.has_value());
    context = std::move(*created);
    setBankHolidayTest([this](QDate day, const QString &iid, PaymentViewType) {
        const QString text = day.toString(Qt::ISODate);
        return holidays.contains(text + u'|') || holidays.contains(text + u'|' + iid);
    });
}

PreferencesFixture::~PreferencesFixture()
{
    setBankHolidayTest({});
    context.reset();
    clearDefaults();
    platform::Clock::pinNow(std::nullopt);
}

void PreferencesFixture::clearDefaults()
{
    platform::UserDefaults &defaults = platform::UserDefaults::standard();
    for (const QString &key :
         {newPaymentDefaultKeys::usePaymentType, newPaymentDefaultKeys::useDefaultDebitAccount,
          newPaymentDefaultKeys::accountingNumber, newPaymentDefaultKeys::lastExecutionDate,
          newPaymentDefaultKeys::lastPaymentType, newPaymentDefaultKeys::lastDebitAccount,
          executionDateKeys::useExecutionDateIndex, executionDateKeys::today,
          executionDateKeys::dayOfMonth, executionDateKeys::bankingDayPreferences,
          notificationKeys::shouldCreateReminder, notificationKeys::shouldCreateNotification,
          notificationKeys::daysInAdvance, notificationKeys::time,
          notificationKeys::usePrevDayIfBankingDay})
        defaults.remove(key);
}

void PreferencesFixture::pin(const QDateTime &now)
{
    platform::Clock::pinNow(now);
}

void PreferencesFixture::addHoliday(QDate day, const QString &iid)
{
    holidays.insert(day.toString(Qt::ISODate) + u'|' + iid);
}

} // namespace tarnwick::test
