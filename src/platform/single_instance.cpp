// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/single_instance.h"

#include "platform/runtime_folder.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <QtGlobal>

#include <memory>
#include <utility>

namespace quellix {
namespace {

// What a later start sends: one short line, so that a stray connection cannot pass for it.
const QByteArray showMessage = QByteArrayLiteral("show\n");

// How long a later start keeps trying to reach the running copy: a copy that has only just
// taken the lock may not listen yet.
constexpr int deliveryTimeMs = 2000;
constexpr int retryPauseMs = 50;

// A connection that has not said its line by then is dropped.
constexpr int silentConnectionMs = 5000;

// Tells the running copy of this start. Gives up quietly when it cannot be reached in time:
// this copy ends either way.
void tellRunningCopy(const QString& socketPath)
{
    const QDeadlineTimer deadline(deliveryTimeMs);
    for (;;) {
        QLocalSocket socket;
        socket.connectToServer(socketPath, QIODevice::WriteOnly);
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            socket.write(showMessage);
            while (socket.bytesToWrite() > 0 && !deadline.hasExpired()) {
                if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
                    break;
            }
            const bool delivered = socket.bytesToWrite() == 0;
            socket.disconnectFromServer();
            if (delivered)
                return;
        }
        if (deadline.hasExpired())
            return;
        QThread::msleep(retryPauseMs);
    }
}

} // namespace

SingleInstance::SingleInstance(QString lockName, QString messageName, QString folder, QObject* parent)
    : QObject(parent),
      folder_(folder.isEmpty() ? QFile::decodeName(QByteArray::fromStdString(userRuntimeFolder())) : std::move(folder)),
      lockName_(std::move(lockName)), messageName_(std::move(messageName))
{
}

SingleInstance::~SingleInstance()
{
    // The socket goes before the lock: once the lock is free, a new copy may put its own
    // socket in the same place, and closing ours afterwards would remove theirs.
    if (server_) {
        // Connections still open are closed with the server; none may be read any more.
        server_->disconnect(this);
        for (QLocalSocket* connection : server_->findChildren<QLocalSocket*>())
            connection->disconnect(this);
    }
    server_.reset();
    lock_.reset();
}

QString SingleInstance::lockPath() const
{
    return folder_ + QLatin1Char('/') + lockName_ + QStringLiteral(".lock");
}

QString SingleInstance::socketPath() const
{
    return folder_ + QLatin1Char('/') + messageName_;
}

bool SingleInstance::claim()
{
    if (lock_ || unguarded_)
        return true;
    // Only a copy of this user's that really runs may turn a start away. Where no lock can be
    // made at all, this copy runs without one rather than refuse to start for good.
    if (folder_.isEmpty()) {
        qWarning("Quellix: no runtime folder of this user's alone, so a second start of the "
                 "program cannot be turned away");
        unguarded_ = true;
        return true;
    }

    auto lock = std::make_unique<QLockFile>(lockPath());
    // The lock is held for the whole run, so its age says nothing: only a lock whose process
    // is gone (a crashed copy) is taken over.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError) {
            tellRunningCopy(socketPath());
            return false;
        }
        qWarning("Quellix: cannot make the lock %s, so a second start of the program cannot "
                 "be turned away",
                 qUtf8Printable(lockPath()));
        unguarded_ = true;
        return true;
    }
    QFile::setPermissions(lockPath(), QFile::ReadOwner | QFile::WriteOwner);
    lock_ = std::move(lock);
    listen();
    return true;
}

void SingleInstance::listen()
{
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left by a crashed copy is in the way; only the holder of the lock may remove
    // it, as no other copy can be listening there.
    QLocalServer::removeServer(socketPath());
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = server_->nextPendingConnection())
            takeConnection(connection);
    });
    // This copy runs on even when later starts cannot reach it; they still stop themselves.
    if (!server_->listen(socketPath()))
        qWarning("Quellix: cannot listen for later starts: %s", qUtf8Printable(server_->errorString()));
}

void SingleInstance::takeConnection(QLocalSocket* connection)
{
    struct Reading {
        QByteArray received;
        bool decided = false;
    };
    auto reading = std::make_shared<Reading>();

    // Reads no more than the message's length: the line either is the message or, at the
    // first byte that differs, is not, and the connection is closed either way.
    auto readLine = [this, connection, reading] {
        if (reading->decided)
            return;
        reading->received += connection->read(showMessage.size() - reading->received.size());
        const bool complete = reading->received == showMessage;
        if (!complete && showMessage.startsWith(reading->received) &&
            connection->state() == QLocalSocket::ConnectedState)
            return;
        reading->decided = true;
        // Announced from the event loop, not from inside this connection's handler: whoever
        // answers may open a dialog, and the connection may be gone when it closes.
        if (complete)
            QMetaObject::invokeMethod(
                this, [this] { emit anotherStartRequested(); }, Qt::QueuedConnection);
        connection->abort();
    };

    connect(connection, &QLocalSocket::readyRead, this, readLine);
    connect(connection, &QLocalSocket::disconnected, this, [connection, readLine] {
        readLine();
        connection->deleteLater();
    });
    QTimer::singleShot(silentConnectionMs, connection, [connection] { connection->abort(); });
    if (connection->bytesAvailable() > 0)
        readLine();
}

} // namespace quellix
