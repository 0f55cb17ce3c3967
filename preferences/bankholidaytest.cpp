#include "bankholidaytest.h"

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
    const BankHolidayTest &test = currentTest();
    return test ? test(day, iid, type) : false;
}

void setBankHolidayTest(BankHolidayTest test)
{
    currentTest() = std::move(test);
}

} // namespace tarnwick
