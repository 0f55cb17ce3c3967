/*
 * Writes the content to a temporary file, syncs it and renames it over the target; a failure at
 * any step after creation removes the temporary file.
 */
#include "filereplacement.h"

#include <QFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace tarnwick::platform {

std::optional<QString> replaceFileWith(const QString &path, const QByteArray &content)
{
    const QByteArray target = QFile::encodeName(path);
    // In the target's own folder, so the rename stays within one file system; `mkostemp` fills in
    // the six X's.
    QByteArray temporary = target + ".XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return qt_error_string(errno);
    qsizetype done = 0;
    while (done < content.size()) {
        const ssize_t wrote =
            ::write(descriptor, content.constData() + done, size_t(content.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            break;
        done += wrote;
    }
    bool written = done == content.size() && ::fsync(descriptor) == 0;
    // Kept before `close` and `unlink`, which may change `errno`.
    int failure = errno;
    ::close(descriptor);
    if (written && std::rename(temporary.constData(), target.constData()) != 0) {
        written = false;
        failure = errno;
    }
    if (!written) {
        ::unlink(temporary.constData());
        return qt_error_string(failure != 0 ? failure : EIO);
    }
    return std::nullopt;
}

} // namespace tarnwick::platform
