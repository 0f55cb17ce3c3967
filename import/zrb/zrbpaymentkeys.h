#pragma once

#include "cbfreader.h"

#include <QStringList>

namespace tarnwick {

/// The columns of the ZRB payment tables ("qbopen.dbf", "qbarchiv.dbf"), in the order they
/// are read.
enum class ZRBPaymentKeys {
    accountingText,
    amount,
    accountNumber,
    executionDate,
    isSalary,
    message,
    tags,
    currency,
    number,
    bankNumber,
    agentID,
    endCity,
    endZIP,
    endAddress1,
    endAddress2,
    endAddress3,
    bankCity,
    bankZIP,
    bankAddress1,
    bankAddress2,
    bankAddress3,
    referenceNumber,
    za,
    foreign,
    swift,
    instrukt,
    bankswift,
    land,
};

/// The column name of each key, in key order.
const QStringList &zrbPaymentKeyNames();

} // namespace tarnwick
