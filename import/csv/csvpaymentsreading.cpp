#include "csvpaymentsreading.h"

#include "csvlineparser.h"

#include "csvdebitaccountspreparing.h"

#include <import/importcontainer.h>
#include <model/basepayment.h>
#include <platform/store/objectcontext.h>

#include <QDebug>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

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

namespace {

/// What the lines read so far made; rejected lines past the listed ones are only counted.
struct Tally {
    CSVReadingResult result;
    qint64 unlisted = 0;

    void refuse(CSVLineError entry)
    {
        ++result.refusedCount;
        if (result.errors.size() < csvMaximumListedErrors)
            result.errors.append(std::move(entry));
        else
            ++unlisted;
    }

    /// Turns the line of index \a index into a payment or an error entry.
    void take(QString &line, qint64 index, const CSVLineParser &parser,
              CSVPaymentDeserializer &deserializer)
    {
        // Lines of Windows programs end in CR LF; left in place the CR would become part of
        // the last column and turn its urgent flag off.
        if (line.endsWith(u'\r'))
            line.chop(1);
        const auto payment = deserializer.deserialize(parser.fields(line));
        if (!payment)
            refuse({payment.error(), index});
        else if (!(*payment)->isDone())
            ++result.invalidCount;
        if (!payment || !(*payment)->isDone())
            result.refusedLineTexts.insert(index, line);
        ++result.lineCount;
    }

    /// The entry of the line that stopped the reading, if one did, and the count of the
    /// rejected lines left out of the list.
    void close(const StreamReader &reader, const std::function<void()> &progress)
    {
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
    }
};

void releaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void saveRead(platform::ObjectContext &context)
{
    if (context.hasChanges()) {
        if (const auto saved = context.save(); !saved)
            qWarning() << "The payments of the CSV import were not saved:" << saved.error().detail;
    }
}

} // namespace

CSVReadingResult readCSVPayments(StreamReader &reader, CSVDelimiter delimiter,
                                 CSVPaymentDeserializer &deserializer,
                                 const std::function<void()> &progress)
{
    const CSVLineParser parser(delimiterCharacter(delimiter));
    Tally tally;
    while (std::optional<QString> line = reader.nextLine()) {
        if (tally.result.lineCount == csvMaximumLines) {
            // Past the cap nothing is kept: a part of the file is no import of it.
            tally.result.tooManyLines = true;
            return tally.result;
        }
        tally.take(*line, tally.result.lineCount, parser, deserializer);
        if (progress)
            progress();
    }
    // The task's context goes unsaved, so nothing of a cut-short file reaches the store.
    if (reader.readError()) {
        tally.result.readFailed = true;
        return tally.result;
    }
    tally.close(reader, progress);
    saveRead(deserializer.context());
    return tally.result;
}

CSVReadingResult
readCSVPaymentsInShares(StreamReader &reader, CSVDelimiter delimiter,
                        platform::ObjectContext &context,
                        const std::shared_ptr<platform::PersistentStore> &masterData, int shares,
                        const std::function<void()> &progress)
{
    // The whole file first: what ends a pass is known before a line becomes a payment.
    std::vector<QString> lines;
    while (std::optional<QString> line = reader.nextLine()) {
        if (qint64(lines.size()) == csvMaximumLines) {
            CSVReadingResult refused;
            refused.tooManyLines = true;
            return refused;
        }
        lines.push_back(std::move(*line));
    }
    if (reader.readError()) {
        CSVReadingResult failed;
        failed.readFailed = true;
        return failed;
    }
    const auto total = qint64(lines.size());
    const qint64 count = std::clamp<qint64>(shares, 1, std::max<qint64>(total, 1));
    struct Share {
        qint64 next = 0;
        qint64 end = 0;
        Tally tally;
        QHash<platform::ObjectId, qint64> paymentLines;
    };
    std::vector<Share> parts(static_cast<std::size_t>(count));
    for (qint64 i = 0; i < count; ++i) {
        parts[std::size_t(i)].next = total * i / count;
        parts[std::size_t(i)].end = total * (i + 1) / count;
    }
    const CSVLineParser parser(delimiterCharacter(delimiter));
    // Each batch is saved at its end, so that the saves of one share, which wait for each other
    // on the store's one connection, overlap the reading of the others instead of all coming
    // last. On a thread of its own, each batch goes into a context of its own, which ends once
    // the batch is saved: the objects of a long file never live all at once, and the next
    // batch takes the memory the last one gave back. Only one context of the store lives on
    // such a thread at a time, so none takes in the objects another's save announces.
    // \a fixed, when given, takes every line of the share instead.
    using MakeContext = std::function<std::unique_ptr<platform::ObjectContext>()>;
    const auto read = [&lines, &parser, &masterData, &progress](Share &share,
                                                                platform::ObjectContext *fixed,
                                                                const MakeContext &batchContext) {
        std::unique_ptr<platform::ObjectContext> batch = fixed ? nullptr : batchContext();
        platform::ObjectContext *current = fixed ? fixed : batch.get();
        if (!current)
            return;
        CSVPaymentDeserializer deserializer(*current, masterData);
        deserializer.setNextLineIndex(share.next);
        if (!fixed)
            deserializer.setContext(*current);
        while (share.next < share.end) {
            const qint64 end =
                fixed ? share.end : std::min(share.end, share.next + csvLinesPerBatch);
            for (; share.next < end; ++share.next) {
                QString &line = lines[std::size_t(share.next)];
                share.tally.take(line, share.next, parser, deserializer);
                // A line kept for the list of refused ones stays shared there.
                line = QString();
                if (progress)
                    progress();
            }
            saveRead(*current);
            if (fixed || share.next == share.end)
                break;
            batch.reset();
            batch = batchContext();
            if (!batch)
                break;
            current = batch.get();
            deserializer.setContext(*current);
        }
        share.paymentLines.insert(deserializer.paymentLines());
    };
    const std::shared_ptr<platform::PersistentStore> store = context.sharedStore();
    const MakeContext makeContext = [&store]() -> std::unique_ptr<platform::ObjectContext> {
        auto made = platform::ObjectContext::create(store);
        return made ? std::move(*made) : nullptr;
    };
    // The batches of the shares meet in the store, where the list reads them in the order of
    // their lines.
    std::vector<std::thread> threads;
    threads.reserve(std::size_t(count));
    for (Share &share : parts)
        threads.emplace_back([&read, &share, &makeContext] { read(share, nullptr, makeContext); });
    for (std::thread &thread : threads)
        thread.join();
    // What a share could not read in contexts of its own is read here, after the others.
    for (Share &share : parts) {
        if (share.next < share.end)
            read(share, &context, {});
    }

    Tally whole;
    for (Share &share : parts) {
        const CSVReadingResult &part = share.tally.result;
        for (const CSVLineError &error : part.errors)
            whole.refuse(error);
        whole.unlisted += share.tally.unlisted;
        whole.result.refusedCount += part.refusedCount - part.errors.size();
        whole.result.invalidCount += part.invalidCount;
        whole.result.lineCount += part.lineCount;
        whole.result.refusedLineTexts.insert(part.refusedLineTexts);
        whole.result.paymentLines.insert(share.paymentLines);
    }
    whole.close(reader, progress);
    return whole.result;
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
    container.performBackgroundTask([sharedReader, guard, counted, delimiter = delimiter,
                                     masterData = masterData, progress = std::move(progress),
                                     finished =
                                         std::move(finished)](platform::ObjectContext &context) {
        // The steps of the reading threads reach the window's thread together: only a step
        // that finds none waiting posts, and the window takes every step made until it runs.
        // Each line still makes one call of `progress`, all before `finished`.
        const auto waiting = std::make_shared<std::atomic<qint64>>(0);
        const auto step = [guard, progress, waiting] {
            if (!progress || waiting->fetch_add(1) != 0)
                return;
            if (QObject *target = guard.data())
                QMetaObject::invokeMethod(
                    target,
                    [guard, progress, waiting] {
                        for (qint64 steps = waiting->exchange(0); steps > 0 && guard; --steps)
                            progress();
                    },
                    Qt::QueuedConnection);
        };
        // Judging a line costs far more than reading it: long files are read by several
        // threads at once.
        const int shares = int(std::clamp<qint64>(counted / csvLinesPerShare, 1,
                                                  std::min(QThread::idealThreadCount(), 4)));
        const CSVReadingResult result =
            readCSVPaymentsInShares(*sharedReader, delimiter, context, masterData, shares, step);
        // The payments' objects of the pass are gone, but their memory stays with the reading
        // threads' heaps, where the list and the copy, made on the main thread, cannot use
        // it: given back, it does not add to what the rest of the import takes.
        releaseFreeMemory();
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
