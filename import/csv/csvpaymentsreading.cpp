#include "csvpaymentsreading.h"

#include "csvlineparser.h"

#include "csvdebitaccountspreparing.h"

#include <import/importcontainer.h>
#include <model/basepayment.h>
#include <platform/store/objectcontext.h>

#include <QDebug>
#include <QMetaObject>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace tarnwick {

platform::Expected<StreamReader, StreamReader::Error> openCSVReader(const QString &path,
                                                                    CSVEncoding encoding)
{
    auto reader = StreamReader::open(path, u"\n", streamEncoding(encoding));
    if (reader)
        reader->setMaximumLineLength(csvMaximumLineLength);
    return reader;
}

qint64 countCSVLines(const QString &path, CSVEncoding encoding)
{
    auto reader = openCSVReader(path, encoding);
    if (!reader)
        return 0;
    qint64 count = 0;
    // A file past the cap is refused, so its lines are counted no further: twenty million
    // empty lines take no longer than the cap's worth.
    while (count <= csvMaximumLines && reader->nextLine())
        ++count;
    if (count > csvMaximumLines)
        return count;
    // The line that stopped the reading gets an entry, so it counts as read.
    if (reader->decodingError() || reader->overlongLine())
        ++count;
    return count;
}

CSVReadingResult readCSVPayments(StreamReader &reader, CSVDelimiter delimiter,
                                 CSVPaymentDeserializer &deserializer,
                                 const std::function<void()> &progress)
{
    const CSVLineParser parser(delimiterCharacter(delimiter));
    CSVReadingResult result;
    qint64 unlisted = 0;
    const auto refuse = [&result, &unlisted](CSVLineError entry) {
        ++result.refusedCount;
        if (result.errors.size() < csvMaximumListedErrors)
            result.errors.append(std::move(entry));
        else
            ++unlisted;
    };
    while (std::optional<QString> line = reader.nextLine()) {
        if (result.lineCount == csvMaximumLines) {
            // Past the cap nothing is kept: a part of the file is no import of it.
            result.tooManyLines = true;
            return result;
        }
        // Lines of Windows programs end in CR LF; left in place the CR would become part of
        // the last column and turn its urgent flag off.
        if (line->endsWith(u'\r'))
            line->chop(1);
        const auto payment = deserializer.deserialize(parser.fields(*line));
        if (!payment)
            refuse({payment.error(), result.lineCount});
        else if (!(*payment)->isDone())
            ++result.invalidCount;
        if (!payment || !(*payment)->isDone())
            result.refusedLineTexts.insert(result.lineCount, *line);
        ++result.lineCount;
        if (progress)
            progress();
    }
    // The task's context goes unsaved, so nothing of a cut-short file reaches the store.
    if (reader.readError()) {
        result.readFailed = true;
        return result;
    }
    using Case = CSVPaymentDeserializer::Error::Case;
    const auto failed = reader.decodingError();
    const auto overlong = reader.overlongLine();
    if (failed || overlong) {
        refuse({{failed ? Case::unreadableLine : Case::lineTooLong},
                (failed ? *failed : *overlong) - 1});
        ++result.lineCount;
        if (progress)
            progress();
    }
    if (unlisted > 0) {
        CSVPaymentDeserializer::Error more{Case::moreLines};
        more.moreCount = unlisted;
        result.errors.append({more, result.lineCount});
    }
    platform::ObjectContext &context = deserializer.context();
    if (context.hasChanges()) {
        if (const auto saved = context.save(); !saved)
            qWarning() << "The payments of the CSV import were not saved:" << saved.error().detail;
    }
    return result;
}

platform::Expected<void, StreamReader::Error>
CSVReadingStep::start(const ImportContainer &container, platform::ObjectContext *documentContext,
                      QObject *receiver, const std::function<void(qint64 lines)> &lines,
                      std::function<void()> progress,
                      std::function<void(const CSVReadingResult &result)> finished) const
{
    auto reader = openCSVReader(filePath, encoding);
    if (!reader)
        return platform::Unexpected(reader.error());
    const qint64 counted = countCSVLines(filePath, encoding);
    if (lines)
        lines(counted);
    if (counted > csvMaximumLines) {
        QPointer<QObject> guard(receiver);
        QMetaObject::invokeMethod(
            receiver,
            [guard, finished] {
                CSVReadingResult refused;
                refused.tooManyLines = true;
                if (guard && finished)
                    finished(refused);
            },
            Qt::QueuedConnection);
        return {};
    }
    if (documentContext && !container.persistentStores().isEmpty()) {
        auto context = platform::ObjectContext::create(container.persistentStores().first());
        if (context)
            CSVDebitAccountsPreparing(**context, *documentContext).prepare();
    }
    // The reader moves into the task; std::function needs a copyable capture.
    auto sharedReader = std::make_shared<StreamReader>(std::move(*reader));
    QPointer<QObject> guard(receiver);
    container.performBackgroundTask(
        [sharedReader, guard, delimiter = delimiter, masterData = masterData,
         progress = std::move(progress),
         finished = std::move(finished)](platform::ObjectContext &context) {
            CSVPaymentDeserializer deserializer(context, masterData);
            const auto step = [guard, progress] {
                if (!progress)
                    return;
                if (QObject *target = guard.data())
                    QMetaObject::invokeMethod(
                        target,
                        [guard, progress] {
                            if (guard)
                                progress();
                        },
                        Qt::QueuedConnection);
            };
            CSVReadingResult result = readCSVPayments(*sharedReader, delimiter, deserializer, step);
            result.paymentLines = deserializer.paymentLines();
            if (QObject *target = guard.data())
                QMetaObject::invokeMethod(
                    target,
                    [guard, finished, result] {
                        if (guard && finished)
                            finished(result);
                    },
                    Qt::QueuedConnection);
        });
    return {};
}

} // namespace tarnwick
