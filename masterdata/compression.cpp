#include "compression.h"

#include <platform/standardfolders.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <zip.h>

#include <array>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace tarnwick {

namespace {

struct ArchiveCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct MemberCloser {
    void operator()(zip_file_t *member) const { zip_fclose(member); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Member = std::unique_ptr<zip_file_t, MemberCloser>;

struct Entry {
    zip_uint64_t index = 0;
    QString name;
    std::int64_t size = 0;
};

bool isPlainMemberName(const QString &name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') &&
           !name.contains(u'\\') && !name.contains(QChar(0));
}

platform::Expected<std::vector<Entry>, Compression::Error> listEntries(zip_t *archive)
{
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0)
        return platform::Unexpected(Compression::Error::damaged);
    std::vector<Entry> entries;
    std::int64_t total = 0;
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE))
            return platform::Unexpected(Compression::Error::damaged);
        const QString name = QString::fromUtf8(stat.name);
        if (!isPlainMemberName(name))
            return platform::Unexpected(Compression::Error::unsafeEntry);
        if (stat.size > static_cast<zip_uint64_t>(Compression::maximumUnpackedSize - total))
            return platform::Unexpected(Compression::Error::tooLarge);
        total += static_cast<std::int64_t>(stat.size);
        entries.push_back(
            {static_cast<zip_uint64_t>(index), name, static_cast<std::int64_t>(stat.size)});
    }
    return entries;
}

/// Streams one member to `path`; the archive's stated size is not trusted.
platform::Expected<void, Compression::Error> extract(zip_t *archive, const Entry &entry,
                                                     const QString &path, std::int64_t &done,
                                                     std::int64_t total,
                                                     const Compression::Progress &progress)
{
    Member member(zip_fopen_index(archive, entry.index, 0));
    if (!member)
        return platform::Unexpected(Compression::Error::damaged);
    QFile file(path);
    // NewOnly: a second member of the same name must not overwrite the first.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return platform::Unexpected(Compression::Error::cannotWrite);
    std::array<char, 64 * 1024> buffer{};
    std::int64_t written = 0;
    for (;;) {
        const zip_int64_t read = zip_fread(member.get(), buffer.data(), buffer.size());
        if (read < 0)
            return platform::Unexpected(Compression::Error::damaged);
        if (read == 0)
            break;
        written += read;
        done += read;
        if (written > entry.size || done > Compression::maximumUnpackedSize)
            return platform::Unexpected(Compression::Error::tooLarge);
        if (file.write(buffer.data(), read) != read)
            return platform::Unexpected(Compression::Error::cannotWrite);
        if (progress && total > 0)
            progress(static_cast<double>(done) / static_cast<double>(total));
    }
    if (!file.flush())
        return platform::Unexpected(Compression::Error::cannotWrite);
    return {};
}

/// Moves a finished folder into place; across file systems it is copied.
bool moveFolder(const QString &from, const QString &to)
{
    if (QDir().rename(from, to))
        return true;
    if (!QDir().mkdir(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    const QDir source(from);
    for (const QString &name : source.entryList(QDir::Files | QDir::Hidden)) {
        if (!QFile::copy(source.filePath(name), to + u'/' + name)) {
            QDir(to).removeRecursively();
            return false;
        }
    }
    return true;
}

} // namespace

QString Compression::errorDomain()
{
    return u"Compression.Error"_s;
}

platform::Error Compression::toError(Error error)
{
    return {errorDomain(), static_cast<int>(error), {}};
}

platform::Expected<void, Compression::Error>
Compression::unzip(const QString &archivePath, const QString &destination, const Progress &progress)
{
    if (QFileInfo::exists(destination))
        return platform::Unexpected(Error::destinationExists);
    int openError = 0;
    Archive archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY | ZIP_CHECKCONS,
                             &openError));
    if (!archive)
        return platform::Unexpected(openError == ZIP_ER_OPEN || openError == ZIP_ER_NOENT
                                        ? Error::cannotOpen
                                        : Error::damaged);
    const auto entries = listEntries(archive.get());
    if (!entries)
        return platform::Unexpected(entries.error());

    const auto privateFolder = platform::StandardFolders::temporary();
    if (!privateFolder)
        return platform::Unexpected(Error::cannotWrite);
    QTemporaryDir folder(*privateFolder + u"/unzip-XXXXXX"_s);
    if (!folder.isValid())
        return platform::Unexpected(Error::cannotWrite);

    std::int64_t total = 0;
    for (const Entry &entry : *entries)
        total += entry.size;
    std::int64_t done = 0;
    if (progress)
        progress(0);
    for (const Entry &entry : *entries) {
        auto extracted =
            extract(archive.get(), entry, folder.filePath(entry.name), done, total, progress);
        if (!extracted)
            return extracted;
    }
    if (!moveFolder(folder.path(), destination))
        return platform::Unexpected(Error::cannotWrite);
    if (progress)
        progress(1);
    return {};
}

platform::Expected<void, Compression::Error> Compression::unzipMember(const QString &archivePath,
                                                                      const QString &member,
                                                                      const QString &destination,
                                                                      const Progress &progress)
{
    if (QFileInfo::exists(destination))
        return platform::Unexpected(Error::destinationExists);
    // No stricter consistency check here: archives written as a stream give their sizes after
    // the data, which that check takes for damage. Sizes are capped and checksums checked while
    // reading all the same.
    int openError = 0;
    Archive archive(zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &openError));
    if (!archive)
        return platform::Unexpected(openError == ZIP_ER_OPEN || openError == ZIP_ER_NOENT
                                        ? Error::cannotOpen
                                        : Error::damaged);
    const zip_int64_t index = zip_name_locate(archive.get(), member.toUtf8().constData(), 0);
    if (index < 0)
        return platform::Unexpected(Error::missingMember);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        !(stat.valid & ZIP_STAT_SIZE))
        return platform::Unexpected(Error::damaged);
    if (stat.size > static_cast<zip_uint64_t>(maximumUnpackedSize))
        return platform::Unexpected(Error::tooLarge);
    const Entry entry{static_cast<zip_uint64_t>(index), member,
                      static_cast<std::int64_t>(stat.size)};
    std::int64_t done = 0;
    if (progress)
        progress(0);
    auto extracted = extract(archive.get(), entry, destination, done, entry.size, progress);
    if (!extracted) {
        // It did not exist before, so whatever is there now is a part of this member.
        QFile::remove(destination);
        return extracted;
    }
    if (progress)
        progress(1);
    return {};
}

platform::Expected<void, Compression::Error> Compression::zip(const QString &file,
                                                              const QString &destination)
{
    const auto privateFolder = platform::StandardFolders::temporary();
    if (!privateFolder)
        return platform::Unexpected(Error::cannotWrite);
    const QString packed =
        *privateFolder + u'/' + QUuid::createUuid().toString(QUuid::WithoutBraces) + u".zip"_s;
    {
        int openError = 0;
        Archive archive(
            zip_open(QFile::encodeName(packed).constData(), ZIP_CREATE | ZIP_EXCL, &openError));
        if (!archive)
            return platform::Unexpected(Error::cannotWrite);
        zip_source_t *source =
            zip_source_file(archive.get(), QFile::encodeName(file).constData(), 0, -1);
        if (!source)
            return platform::Unexpected(Error::cannotOpen);
        const QByteArray name = QFileInfo(file).fileName().toUtf8();
        if (zip_file_add(archive.get(), name.constData(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            return platform::Unexpected(Error::cannotWrite);
        }
        // zip_close writes the archive and frees it; only on failure is it still ours to discard.
        if (zip_close(archive.get()) != 0) {
            QFile::remove(packed);
            return platform::Unexpected(Error::cannotWrite);
        }
        archive.release();
    }
    const bool copied = QFile::copy(packed, destination);
    QFile::remove(packed);
    if (!copied)
        return platform::Unexpected(Error::cannotWrite);
    return {};
}

} // namespace tarnwick
