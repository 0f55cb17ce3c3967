#pragma once

#include "csvoptions.h"

#include <platform/expected.h>

#include <QList>
#include <QString>

#include <functional>

namespace tarnwick {

namespace platform {
class ObjectContext;
}

class Payment;
class PaymentTemplate;
class PaymentViewModel;

/// The last step of a CSV import: the done payments go into the open document, templates are
/// written when asked for, and the file is dealt with as chosen.
class CSVFinishImport {
public:
    enum class Error {
        /// The file could not be moved to the trash; it stays where it was.
        TrashFailed,
        /// The file could not be moved into the folder (one of its name is there already, or
        /// the folder cannot be written); it stays where it was.
        MoveFailed,
        /// "Move to" without a folder, or with a relative one: the file stays where it was.
        NoFolder,
        /// The document could not be written with the payments; the file stays where it was.
        DocumentNotSaved,
    };

    /// The templates of the document that fit a payment, by its form.
    using TemplateMatching = std::function<QList<PaymentTemplate *>(
        const PaymentViewModel &model, platform::ObjectContext &context)>;

    platform::ObjectContext *documentContext = nullptr;
    CSVAfterImporting afterImporting;
    QString filePath;
    bool shouldGenerateTemplates = false;
    /// The payments of the import store to copy, in order.
    QList<Payment *> payments;
    /// The templates that fit a payment; by default those of the same form and creditor
    /// account (or reference, for slips).
    TemplateMatching matchingTemplates;
    /// Called after each payment.
    std::function<void()> progress;
    /// Writes the document with the copied payments into its file; true when it did. The file
    /// is trashed or moved only after it has, so that a crash in between keeps the payments or
    /// the file; without it the file stays.
    std::function<bool()> saveDocument;

    /// Copies the payments into the document (execution dates kept) and writes or updates
    /// templates. Left alone, the file leaves the payments unsaved for the document's own
    /// saving; trashed or moved, it goes once `saveDocument` has written them. Without a
    /// document nothing happens.
    platform::Expected<void, Error> finishImport() const;

private:
    platform::Expected<void, Error> handleFile() const;
};

} // namespace tarnwick
