/*
 * Mounts a tmpfs of the given size over a temporary folder so tests can meet a real full-disk
 * error. The constructor sets m_mounted on success or m_reason otherwise. The destructor unmounts
 * before the QTemporaryDir member removes the folder. fill() uses up the free space.
 */
#include "support/SmallDisk.h"

#include <QFile>
#include <QProcess>

SmallDisk::SmallDisk(int kilobytes)
{
    if (!m_dir.isValid()) {
        m_reason = QStringLiteral("no temporary folder");
        return;
    }
    QProcess mount;
    mount.setProcessChannelMode(QProcess::MergedChannels);
    mount.start(QStringLiteral("mount"),
                {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                 QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), m_dir.path()});
    // A timeout, a crash or a non-zero exit all count as refusal; the reason joins mount's own
    // output with QProcess's error text.
    if (!mount.waitForFinished(30000) || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0) {
        m_reason = QStringLiteral("mounting a small tmpfs was refused: %1")
                       .arg(QString::fromLocal8Bit(mount.readAll()).trimmed() + mount.errorString());
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // Nothing was mounted, so there is nothing to unmount.
    if (!m_mounted)
        return;
    // Lazy, so a file a failed test left open never keeps the mount.
    QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
}

void SmallDisk::fill()
{
    QFile filler(filePath(QStringLiteral("filler")));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return;
    const QByteArray block(1024, 'x');
    // Writes 1 KiB blocks until one fails, then single bytes, so no room is left even when less
    // than a block remained. Unbuffered makes each write reach the file system at once.
    while (filler.write(block) > 0) {
    }
    const QByteArray byte(1, 'x');
    while (filler.write(byte) > 0) {
    }
}
