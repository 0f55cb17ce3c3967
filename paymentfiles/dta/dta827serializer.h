#pragma once

#include "basedtaserializer.h"

#include <functional>

namespace tarnwick {

class Address;

/// TA 827: a domestic payment in Swiss francs to a bank account (`DTA827BzSerializer`) or a
/// postal account (`DTA827PzSerializer`). Segments 01 to 03, 04 when the payment has a message,
/// and for a postal payment through an intermediary 05.
class DTA827Serializer : public BaseDTASerializer {
public:
    explicit DTA827Serializer(PaymentData paymentData);

    platform::Expected<QString, Error> serialize() const override;
    QString transactionType() const override;
    /// "1" for a salary payment.
    QString paymentType() const override;
    QString processingDate() const override;
    /// The creditor agent's clearing identifier in 12 characters.
    QString beneficiaryClearing() const override;

    /// The beneficiary segment; none in this class.
    virtual platform::Expected<QString, Error> segment03() const;
    /// The end beneficiary segment; none in this class.
    virtual platform::Expected<QString, Error> segment05() const;

protected:
    /// Four address lines of 24 characters with the blank line.
    std::function<QString(const Address *)> addressMaker;
};

/// TA 827 to a bank account.
class DTA827BzSerializer final : public DTA827Serializer {
public:
    using DTA827Serializer::DTA827Serializer;

    platform::Expected<QString, Error> segment03() const override;
};

/// TA 827 to a postal account, directly or through an intermediary.
class DTA827PzSerializer final : public DTA827Serializer {
public:
    using DTA827Serializer::DTA827Serializer;

    platform::Expected<QString, Error> segment03() const override;
    platform::Expected<QString, Error> segment05() const override;

private:
    /// The intermediary is given by its address alone, without identifier.
    bool hasIntermediaryAddress() const;
};

} // namespace tarnwick
