#pragma once

#include <QString>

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

    bool isOpen() const { return m_descriptor >= 0; }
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

    /// A free temporary name here for the file of \a group that goes to \a destinationName.
    QString temporaryName(const QString &destinationName, const QString &group) const;
    /// Whether \a name is a name `temporaryName` gave for \a destinationName and \a group, by
    /// this user's program: a name nobody else can make, so that a record cannot point the
    /// program at a file of this pattern that it did not write.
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
