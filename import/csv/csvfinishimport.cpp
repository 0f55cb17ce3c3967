#include "csvfinishimport.h"

#include <model/basepayment.h>
#include <platform/store/objectcontext.h>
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
    const Payment::DoneCheck isDone = [&lookups](Payment &copy) {
        platform::ObjectContext *context = copy.context();
        if (!context)
            return false;
        const PaymentViewModel model(PaymentViewModel::Value::forPayment(&copy), *context);
        return PaymentValidator::validate(model, PaymentValidator::storedChecks(),
                                          lookups.bankCheck(), lookups.ibanFormats())
            .empty();
    };
    Payment::CopyTargets targets;
    for (Payment *payment : payments) {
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
