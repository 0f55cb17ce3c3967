#include "paymentinstructionscripting.h"

#include <model/debitaccount.h>
#include <model/paymentinstruction.h>
#include <model/paymentsgroup.h>
#include <platform/store/objectcontext.h>

#include <QHash>
#include <QPair>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

using NameKey = QPair<quintptr, platform::ObjectId>;

QHash<NameKey, QString> &databaseNames()
{
    static QHash<NameKey, QString> names;
    return names;
}

NameKey keyOf(const PaymentInstruction &order)
{
    return {reinterpret_cast<quintptr>(order.context()), order.objectId()};
}

} // namespace

DebitAccount *scriptingDebitAccount(PaymentInstruction &order)
{
    if (!order.context())
        return nullptr;
    DebitAccount *account = order.debitAccount();
    if (!account)
        return nullptr;
    account->setObjectSpecifierBuilder(propertySpecifierBuilder(
        order, u"scriptingDebitAccount"_s, DebitAccount::scriptingClass.toString()));
    return account;
}

QList<PaymentsGroup *> scriptingChilds(PaymentInstruction &order)
{
    QList<PaymentsGroup *> groups = order.childs();
    std::stable_sort(groups.begin(), groups.end(), [](PaymentsGroup *a, PaymentsGroup *b) {
        const auto first = a->currency();
        const auto second = b->currency();
        if (!first || !second)
            return first.has_value() && !second.has_value();
        return first->compare(*second, Qt::CaseInsensitive) < 0;
    });
    for (qsizetype i = 0; i < groups.size(); ++i)
        groups.at(i)->setObjectSpecifierBuilder(indexSpecifierBuilder(
            order, u"scriptingChilds"_s, i, PaymentsGroup::scriptingClass.toString()));
    return groups;
}

QString databaseName(const PaymentInstruction &order)
{
    return databaseNames().value(keyOf(order));
}

void setDatabaseName(const PaymentInstruction &order, const QString &name)
{
    databaseNames().insert(keyOf(order), name);
}

} // namespace tarnwick
