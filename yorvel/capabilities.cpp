/*
 * Answers by name whether a record offers a capability. The name is looked up in a table whose
 * entries each point to a cast test for one interface, and the record's run-time type decides.
 */
#include "capabilities.h"

namespace yorvel {

// Defining the destructors here gives each of these interfaces one home for its virtual table and
// type information, which casts across library borders may depend on. Interfaces that inherit a
// virtual destructor need no line of their own.
QZRecordValidation::~QZRecordValidation() = default;
BasePayment::~BasePayment() = default;
HasTaxCode::~HasTaxCode() = default;
HasUrgent::~HasUrgent() = default;
HasFormCode::~HasFormCode() = default;
HasIsBIC::~HasIsBIC() = default;
HasClearingID::~HasClearingID() = default;
HasAccountID::~HasAccountID() = default;
HasOCRReference::~HasOCRReference() = default;
HasBeneficiaryAccountID::~HasBeneficiaryAccountID() = default;
HasDeliverPersonally::~HasDeliverPersonally() = default;
ESRPayment::~ESRPayment() = default;
SepaPayment::~SepaPayment() = default;

namespace {

template<typename T>
bool offers(const BKRecord &record)
{
    // The pointer form of the cast gives null for a record without the interface, where the
    // reference form would throw.
    return dynamic_cast<const T *>(&record) != nullptr;
}

// A new capability needs an entry here, otherwise asking by name says no although the cast
// succeeds.
constexpr struct {
    const char16_t *name;
    bool (*test)(const BKRecord &);
} capabilities[] = {
    {u"QZRecordValidation", &offers<QZRecordValidation>},
    {u"BasePayment", &offers<BasePayment>},
    {u"HasTaxCode", &offers<HasTaxCode>},
    {u"HasUrgent", &offers<HasUrgent>},
    {u"HasFormCode", &offers<HasFormCode>},
    {u"HasIsBIC", &offers<HasIsBIC>},
    {u"HasClearingID", &offers<HasClearingID>},
    {u"HasAccountID", &offers<HasAccountID>},
    {u"HasOCRReference", &offers<HasOCRReference>},
    {u"HasBeneficiaryAccountID", &offers<HasBeneficiaryAccountID>},
    {u"HasDeliverPersonally", &offers<HasDeliverPersonally>},
    {u"ESRPayment", &offers<ESRPayment>},
    {u"ClearingPayment", &offers<ClearingPayment>},
    {u"ESPayment", &offers<ESPayment>},
    {u"IPIPayment", &offers<IPIPayment>},
    {u"SepaPayment", &offers<SepaPayment>},
};

} // namespace

bool conformsToProtocol(const BKRecord &record, QStringView name)
{
    for (const auto &capability : capabilities) {
        // The comparison is exact, including case.
        if (name == QStringView(capability.name))
            return capability.test(record);
    }
    return false;
}

} // namespace yorvel
