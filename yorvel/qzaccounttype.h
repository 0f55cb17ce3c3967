#pragma once

#include <QtGlobal>

namespace yorvel {

/// The account type of a debit account in the former edition's records.
enum class QZAccountType : qint32 {
    postal = 0,
    bank = 1,
    wir = 2,
};

} // namespace yorvel
