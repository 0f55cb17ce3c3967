#pragma once

#include <model/debitaccount.h>
#include <platform/expected.h>

#include <QFile>

#include <memory>

namespace tarnwick {

/// Creates the account's next payment-order file (`DebitAccount::nextExportFileURL()`), open for
/// writing. The file is created exclusively, never over an existing one or through a link: when
/// another writer takes the name first, the next name is asked for.
platform::Expected<std::unique_ptr<QFile>, DebitAccount::ExportFileError>
createNextExportFile(const DebitAccount &account);

} // namespace tarnwick
