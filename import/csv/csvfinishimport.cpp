#include "csvfinishimport.h"

#include <model/basepayment.h>
#include <model/debitaccount.h>
#include <platform/store/objectcontext.h>
#include <platform/undomanager.h>
#include <rules/paymentchecklookups.h>
#include <rules/paymentcopy.h>
#include <rules/paymentvalidator.h>
#include <rules/paymentviewmodel.h>
#include <rules/templatematching.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::Expected<void, CSVFinishImport::Error> CSVFinishImport::finishImport() const
{
    if (!documentContext)
        return {};
    // One set of master-data answers and one look-up of each account and tag for the run, as
    // the reading had: a copy judged on its own asked the master data again, and found the
    // document's account and tags through every payment copied before it.
    const PaymentCheckLookups lookups;
    const Payment *source = nullptr;
    const Payment::DoneCheck isDone = [&lookups, &source](Payment &copy) {
        // The reading judged each line by these rules, and an edit in the import window judges
        // again on saving; of the account the rules read only its format. A copy to an account
        // of the same format is the same payment, judged already: only one whose account
        // differs is judged anew.
        const DebitAccount *from = source ? source->debitAccount() : nullptr;
        const DebitAccount *to = copy.debitAccount();
        if (from && to &&
            debitAccountFormat(from->rawFormat()) == debitAccountFormat(to->rawFormat()))
            return source->isDone();
        return PaymentValidator::isDone(copy, lookups);
    };
    // One step of the document's undo, however the copying is run: a nested event loop would
    // otherwise close the turn's step half way and leave part of the import behind on undo.
    platform::UndoManager *undo = documentContext->undoManager();
    if (undo)
        undo->beginUndoGrouping();
    // Undo takes the whole import back with one action for every object it made, instead of
    // an action per object held for as long as the step can be undone.
    documentContext->beginInsertionsAsOneUndo();
    Payment::CopyTargets targets;
    for (Payment *payment : payments) {
        source = payment;
        Payment *copy = copyPayment(*payment, true, documentContext, isDone, &targets);
        if (copy && shouldGenerateTemplates) {
            PaymentViewModel model(PaymentViewModel::Value::forPayment(copy), *documentContext);
            const QList<PaymentTemplate *> fitting =
                matchingTemplates ? matchingTemplates(model, *documentContext)
                                  : tarnwick::matchingTemplates(model, *documentContext);
            // Two or more fitting templates leave the choice open: none is touched.
            if (fitting.isEmpty())
                model.saveTemplate(nullptr, false);
            else if (fitting.size() == 1)
                model.saveTemplate(fitting.first(), false);
        }
        if (progress)
            progress();
    }
    documentContext->endInsertionsAsOneUndo();
    if (undo)
        undo->endUndoGrouping();
    return handleFile();
}

platform::Expected<void, CSVFinishImport::Error> CSVFinishImport::handleFile() const
{
    const CSVAfterImporting::Action action = afterImporting.action;
    if (action == CSVAfterImporting::Action::doNothing)
        return {};
    // A relative folder would resolve against the working directory, somewhere the user
    // never chose.
    if (action == CSVAfterImporting::Action::moveTo &&
        (afterImporting.folder.isEmpty() || QDir::isRelativePath(afterImporting.folder)))
        return platform::Unexpected(Error::NoFolder);
    // Until the payments are in the document's file, the CSV file is their only copy.
    if (!saveDocument || !saveDocument())
        return platform::Unexpected(Error::DocumentNotSaved);
    if (action == CSVAfterImporting::Action::deleteFile) {
        if (!QFile::moveToTrash(filePath))
            return platform::Unexpected(Error::TrashFailed);
        return {};
    }
    const QString target = QDir(afterImporting.folder).filePath(QFileInfo(filePath).fileName());
    // Never over another file: rename refuses an existing target, and copying across file
    // systems is checked the same way first.
    if (QFileInfo::exists(target) || !QFile::rename(filePath, target))
        return platform::Unexpected(Error::MoveFailed);
    return {};
}

} // namespace tarnwick
