#include "bankholidaytest.h"

#include <rules/bankholidays.h>

namespace tarnwick {

namespace {

BankHolidayTest &currentTest()
{
    static BankHolidayTest s_test;
    return s_test;
}

} // namespace

bool isBankHolidayFor(QDate day, const QString &iid, PaymentViewType type)
{
    if (const BankHolidayTest &test = currentTest())
        return test(day, iid, type);
    return isBankHoliday(day.startOfDay(), iid, type).has_value();
}

void setBankHolidayTest(BankHolidayTest test)
{
    currentTest() = std::move(test);
}

} // namespace tarnwick
