// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace quellix {

// One running copy per user: a lock file marks the running copy, and a local socket carries
// the "show yourself" message of every later start. Both live in the user's runtime folder
// (userRuntimeFolder()), reachable by this user only, so no other user can hold the lock.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `lockName` names the lock ("Quellix"), `messageName` the socket ("Quellix_1");
    // `folder` is the user's runtime folder unless a test gives its own.
    explicit SingleInstance(QString lockName = QStringLiteral("Quellix"),
                            QString messageName = QStringLiteral("Quellix_1"), QString folder = QString(),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running copy; it then listens for later starts.
    // False when another copy runs; that copy has then been told of this start. Also true,
    // with a warning and without listening, when there is no folder to hold the lock in or
    // the lock cannot be made there: only a copy that runs may turn a start away.
    bool claim();

signals:
    // Once for every later start of the program.
    void anotherStartRequested();

private:
    QString lockPath() const;
    QString socketPath() const;
    void listen();
    void takeConnection(QLocalSocket* connection);

    QString folder_;
    QString lockName_;
    QString messageName_;
    std::unique_ptr<QLockFile> lock_;
    bool unguarded_ = false; // runs without a lock, as none could be made
    std::unique_ptr<QLocalServer> server_;
};

} // namespace quellix
