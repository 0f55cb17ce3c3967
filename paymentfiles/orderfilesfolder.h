#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tarnwick {

/// One folder that payment-order files lie in on their way, worked on through its descriptor
/// alone: every name is looked up in the folder itself, never through a link, so that a name
/// from a record (outside input) can reach nothing beside it.
class OrderFilesFolder {
public:
    /// Opens the folder at \a path; a path that is no folder gives one that is not open.
    explicit OrderFilesFolder(const QString &path);
    ~OrderFilesFolder();
    OrderFilesFolder(const OrderFilesFolder &) = delete;
    OrderFilesFolder &operator=(const OrderFilesFolder &) = delete;

    /// Opens the folder at \a path only when \a path is its real path: a path through a link,
    /// or with a step that is empty, "." or "..", gives one that is not open.
    static OrderFilesFolder atRealPath(const QString &path);
    OrderFilesFolder(OrderFilesFolder &&other) noexcept;

    bool isOpen() const { return m_descriptor >= 0; }
    /// The path the folder lies at, with no link in it; empty when the system does not say.
    QString realPath() const;
    /// Whether both are one folder on disk, however they were reached.
    bool isSameAs(const OrderFilesFolder &other) const;
    /// Whether anything, a link included, has the plain name \a name here.
    bool has(const QString &name) const;
    bool isRegularFile(const QString &name) const;
    /// Gives the file \a from the name \a to, never in the place of anything there; false when
    /// it could not.
    bool rename(const QString &from, const QString &to) const;
    /// Removes the temporary file \a name, with what a writer killed while writing it left
    /// beside it, when they are regular files.
    void removeTemporary(const QString &name) const;
    /// Removes whatever has the plain name \a name here, a link itself and not what it names.
    void remove(const QString &name) const;
    /// The descriptor of the regular file \a name opened for reading, or -1 for anything else;
    /// the caller closes it.
    int openRegularFile(const QString &name) const;
    /// Makes renames here last past a power failure.
    void sync() const;

    /// What proves a name or a record's entry this user's program's own: the key kept in the
    /// program's data folder, read once (and made when there is none), and this process's own
    /// key. Where another program of the user holds the data folder while the key is missing
    /// (stopped while writing it), it waits a moment at most and goes on without the kept key:
    /// names are then tagged with the process's key, which nothing after this process proves.
    class Proof {
    public:
        Proof();

        /// A tag for the file of \a group that goes to \a destinationName, after the random
        /// part \a random of its name.
        QString nameTag(const QString &random, const QString &destinationName,
                        const QString &group) const;
        /// Whether \a name is a name `temporaryName` gave for \a destinationName and \a group,
        /// by this user's program: a name nobody else can make, so that a record cannot point
        /// the program at a file of this pattern that it did not write.
        bool provesName(const QString &name, const QString &destinationName,
                        const QString &group) const;
        /// The tag of a record's entry (its temporary file, destination and group) in the
        /// record \a record: only this user's program writes it, and only for the record it
        /// lies in, so that a record handed over cannot send the program to files elsewhere.
        QString entryTag(const QString &record, const QStringList &entry) const;
        bool provesEntry(const QString &tag, const QString &record, const QStringList &entry) const;

    private:
        QByteArray m_stored;
    };

    /// A free temporary name here for the file of \a group that goes to \a destinationName.
    QString temporaryName(const QString &destinationName, const QString &group) const;
    QString temporaryName(const QString &destinationName, const QString &group,
                          const Proof &proof) const;
    /// `Proof::provesName` with the keys as they are now.
    static bool isTemporaryName(const QString &name, const QString &destinationName,
                                const QString &group);
    /// Whether \a name has the form of a name `temporaryName` gives, whoever made it: a file
    /// on its way whose tag this program cannot prove (another user's, or made with a key that
    /// is gone).
    static bool hasTemporaryForm(const QString &name);
    /// Whether \a name is a name alone, with no folder in it.
    static bool isPlainName(const QString &name);

private:
    int m_descriptor = -1;
};

} // namespace tarnwick
