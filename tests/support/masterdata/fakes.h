/*
 * Replaces the store, the downloader and the file format of an update with in-memory versions that
 * a test can steer. The downloader passes a temporary file to its completion, the serialization
 * turns that file's lines into a row-writing function, and the store runs this function on a new
 * thread and keeps the rows if no step failed. The hooks and flags are plain public members read
 * without a lock, so set them before starting the work that reads them.
 */
#pragma once

#include <masterdata/downloader.h>
#include <masterdata/externaldataentity.h>
#include <masterdata/externaldatastore.h>
#include <masterdata/serializationerror.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <mutex>
#include <thread>

namespace tarnwick::test {

/// The rows a fake transaction collects.
class FakeTransaction final : public ExternalDataTransaction {
public:
    QStringList rows;
};

/// Keeps dates and rows in memory; rows are replaced on a thread of their own, all or nothing.
class FakeStore final : public ExternalDataStore {
public:
    // Joining here keeps the members alive while a replacement still uses them; destroying a
    // joinable std::thread would end the program.
    ~FakeStore() override { join(); }

    /// Waits for every replacement to end.
    void join()
    {
        // Must not run on a replacement's own thread, which cannot join itself. The list of
        // threads is not covered by m_mutex, so calls to join and replaceRows must not overlap.
        for (std::thread &thread : m_threads)
            thread.join();
        m_threads.clear();
    }

    std::optional<QDateTime> lastUpdate(ExternalData kind) override
    {
        const std::lock_guard lock(m_mutex);
        // A kind not set before gets an empty optional from operator[], so it reads as never
        // updated.
        return m_lastUpdate[kind];
    }
    void setLastUpdate(ExternalData kind, const std::optional<QDateTime> &date) override
    {
        const std::lock_guard lock(m_mutex);
        m_lastUpdate[kind] = date;
    }
    std::optional<QDateTime> lastUpdateServerDate(ExternalData kind) override
    {
        const std::lock_guard lock(m_mutex);
        return m_serverDate[kind];
    }
    void setLastUpdateServerDate(ExternalData kind, const std::optional<QDateTime> &date) override
    {
        const std::lock_guard lock(m_mutex);
        m_serverDate[kind] = date;
    }

    void replaceRows(ExternalData kind, RowWriting write, std::function<bool()> isCanceled,
                     Replaced replaced) override
    {
        m_threads.emplace_back([this, kind, write = std::move(write),
                                isCanceled = std::move(isCanceled),
                                replaced = std::move(replaced)] {
            // The rows go into a transaction local to this thread, so rows() shows the old ones
            // until the commit below.
            FakeTransaction transaction;
            auto written = write(transaction);
            // Runs before the cancellation check, so a hook that cancels at this point is still
            // noticed and the old rows stay.
            if (written && beforeCommit)
                beforeCommit();
            if (written && isCanceled())
                written = platform::Unexpected(toError(ExternalDataEntityError::cancelled));
            // Applies only if the replacement was not cancelled: with both set, the cancellation
            // error is the one reported.
            if (written && failCommit)
                written = platform::Unexpected(platform::Error{QStringLiteral("Store"), 5, {}});
            // The lock ends with this block, before replaced is called. The mutex is not
            // recursive, so a callback that calls lastUpdate or rows on this thread would
            // otherwise deadlock.
            if (written) {
                const std::lock_guard lock(m_mutex);
                m_rows[kind] = transaction.rows;
            }
            replaced(written);
        });
    }

    QStringList rows(ExternalData kind)
    {
        const std::lock_guard lock(m_mutex);
        return m_rows[kind];
    }
    void setRows(ExternalData kind, const QStringList &rows)
    {
        const std::lock_guard lock(m_mutex);
        m_rows[kind] = rows;
    }

    std::function<void()> beforeCommit;
    bool failCommit = false;

private:
    std::mutex m_mutex;
    std::map<ExternalData, std::optional<QDateTime>> m_lastUpdate;
    std::map<ExternalData, std::optional<QDateTime>> m_serverDate;
    std::map<ExternalData, QStringList> m_rows;
    std::vector<std::thread> m_threads;
};

/// Answers at once with fixed contents per file name, or with a fixed error.
class FakeDownloader final : public Downloader {
public:
    explicit FakeDownloader(bool remote)
        : m_remote(remote)
    {}

    using Downloader::download;
    // Overriding one download hides the base class's other overloads of that name; the using
    // declaration above makes them callable again.
    bool isRemote() const override { return m_remote; }
    void download(const QUrl &address, std::int64_t maximumSize, Progress progress,
                  Completion completion) override
    {
        // Both lists grow together, so the same index gives a request's address and its size
        // limit. The limit is only recorded, not enforced.
        requested.append(address);
        maximumSizes.append(maximumSize);
        const QString name = address.fileName();
        // Called before the lookups, so the hook can still change the answer for this name.
        if (beforeAnswer)
            beforeAnswer(name);
        // An error set for a name wins over contents set for it; a name with neither gets code
        // 404.
        if (errors.contains(name)) {
            completion(platform::Unexpected(errors.at(name)));
            return;
        }
        if (!contents.contains(name)) {
            completion(platform::Unexpected(platform::Error{QStringLiteral("Fake"), 404, {}}));
            return;
        }
        const QByteArray content = contents.at(name);
        if (progress && reportProgress) {
            // Two reports, half and whole: 5 bytes give 2 of 5, then 5 of 5.
            progress(content.size() / 2, content.size());
            progress(content.size(), content.size());
        }
        // The folder is removed when this function returns, so the completion must read or move
        // the file before it returns.
        QTemporaryDir folder;
        QFile file(folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.close();
        completion(file.fileName());
    }
    void cancelAll() override
    {
        if (onCancelAll)
            onCancelAll();
    }

    std::map<QString, QByteArray> contents;
    std::map<QString, platform::Error> errors;
    QList<QUrl> requested;
    QList<std::int64_t> maximumSizes;
    std::function<void(const QString &name)> beforeAnswer;
    bool reportProgress = true;
    std::function<void()> onCancelAll;

private:
    bool m_remote;
};

/// One row per line; a line "bad" rejects the file.
class LineSerialization final : public ExternalDataSetSerialization {
public:
    platform::Result<ExternalDataStore::RowWriting> read(const QString &path,
                                                         EmptyFile) const override
    {
        if (beforeRead)
            beforeRead();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return platform::Unexpected(
                SerializationError{QStringLiteral("unreadable"), {}}.toError());
        // Empty lines are dropped: "a\n\nb\n" gives the rows a and b, and an empty file gives no
        // rows whatever the EmptyFile argument says.
        const QStringList lines =
            QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        if (lines.contains(QStringLiteral("bad")))
            return platform::Unexpected(
                SerializationError{QStringLiteral("bad line"), {}}.toError());
        // The lines are copied but this is captured as a pointer, so the serialization must
        // outlive the returned function, which FakeStore runs on another thread.
        return ExternalDataStore::RowWriting([lines, this](ExternalDataTransaction &transaction) {
            if (beforeWrite)
                beforeWrite();
            if (failWrite)
                return platform::Result<void>(
                    platform::Unexpected(platform::Error{QStringLiteral("Write"), 1, {}}));
            // The unchecked cast holds only for transactions made by FakeStore.
            static_cast<FakeTransaction &>(transaction).rows = lines;
            return platform::Result<void>();
        });
    }

    std::function<void()> beforeRead;
    std::function<void()> beforeWrite;
    bool failWrite = false;
};

} // namespace tarnwick::test
