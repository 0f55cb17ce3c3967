/*
 * Models pending changes as plain data in two layers. A request names either a table with its
 * records or a pair of paths, and a transaction keeps requests in the order they were added. Both
 * hold their contents by shared pointer or by value, so a request stays alive as long as a
 * transaction lists it. The usual path is to make a request with its factory and hand it to
 * addRequest(), which also marks it.
 */
#pragma once

#include "bkrecord.h"
#include "yorvel_export.h"

#include <QString>

#include <memory>
#include <vector>

namespace yorvel {

// Descriptions of changes to a document's tables, grouped into undoable transactions. Nothing
// carries them out.

class YORVEL_EXPORT BKRequest {
public:
    BKRequest() = default;
    // Virtual, so that deleting a derived request through a base pointer also releases its strings
    // and records.
    virtual ~BKRequest();

    bool belongsToTransaction() const { return m_belongsToTransaction; }
    // Changes the flag alone: calling it directly neither adds the request to a transaction nor
    // takes it out of one.
    void setBelongsToTransaction(bool belongs) { m_belongsToTransaction = belongs; }

    virtual QString description() const;

private:
    bool m_belongsToTransaction = false;
};

/// A change to records of one table.
class YORVEL_EXPORT BKTableRequest : public BKRequest {
public:
    using Records = std::vector<std::shared_ptr<BKRecord>>;

    BKTableRequest(const QString &tableName, const Records &records);

    QString tableName() const { return m_tableName; }
    void setTableName(const QString &name) { m_tableName = name; }
    // The reference points into the request, so it must not outlive it, and setRecords() changes
    // what it shows.
    const Records &records() const { return m_records; }
    void setRecords(const Records &records) { m_records = records; }

    QString description() const override;

private:
    QString m_tableName;
    // The list is the request's own, but the records are shared: one edited after the request was
    // made shows its new values here.
    Records m_records;
};

// Insert, update and delete requests add no data to their base, so the class alone tells them
// apart.
class YORVEL_EXPORT BKInsertRequest final : public BKTableRequest {
public:
    using BKTableRequest::BKTableRequest;
    static std::shared_ptr<BKInsertRequest> insertRequestWithTableName(const QString &tableName,
                                                                       const Records &records);
};

class YORVEL_EXPORT BKUpdateRequest final : public BKTableRequest {
public:
    using BKTableRequest::BKTableRequest;
    static std::shared_ptr<BKUpdateRequest> updateRequestWithTableName(const QString &tableName,
                                                                       const Records &records);
};

class YORVEL_EXPORT BKDeleteRequest final : public BKTableRequest {
public:
    using BKTableRequest::BKTableRequest;
    static std::shared_ptr<BKDeleteRequest> deleteRequestWithTableName(const QString &tableName,
                                                                       const Records &records);
};

/// Moving a file from one path to another.
class YORVEL_EXPORT BKMoveFileRequest final : public BKRequest {
public:
    // The paths are stored as given; nothing checks that they are filled or exist.
    BKMoveFileRequest(const QString &sourcePath, const QString &destinationPath);
    static std::shared_ptr<BKMoveFileRequest>
    moveFileRequestWithSourcePath(const QString &sourcePath, const QString &destinationPath);

    QString sourcePath() const { return m_sourcePath; }
    void setSourcePath(const QString &path) { m_sourcePath = path; }
    QString destinationPath() const { return m_destinationPath; }
    void setDestinationPath(const QString &path) { m_destinationPath = path; }

    QString description() const override;

private:
    QString m_sourcePath;
    QString m_destinationPath;
};

/// Requests that are undone together under one title.
class YORVEL_EXPORT BKTransaction {
public:
    // Explicit, so that a string is not silently converted into a transaction.
    explicit BKTransaction(const QString &undoTitle = QString());
    static std::shared_ptr<BKTransaction> transactionWithUndoTitle(const QString &undoTitle);

    /// Appends the request and marks it as part of a transaction.
    void addRequest(std::shared_ptr<BKRequest> request);
    /// The requests in the order they were added.
    const std::vector<std::shared_ptr<BKRequest>> &requests() const { return m_requests; }

    QString undoTitle() const { return m_undoTitle; }
    void setUndoTitle(const QString &title) { m_undoTitle = title; }

    QString description() const;

private:
    QString m_undoTitle;
    // A request added twice is listed twice. BKTransaction is not a BKRequest, so transactions
    // cannot be nested.
    std::vector<std::shared_ptr<BKRequest>> m_requests;
};

} // namespace yorvel
