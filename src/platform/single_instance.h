#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

namespace quellix {

// One running copy per user: a lock file marks the running copy, and a local socket carries
// the "show yourself" message of every later start. Both live in the user's runtime folder,
// reachable by this user only.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // `lockName` names the lock ("Quellix"), `messageName` the socket ("Quellix_1");
    // `folder` is the user's runtime folder unless a test gives its own.
    explicit SingleInstance(QString lockName = QStringLiteral("Quellix"),
                            QString messageName = QStringLiteral("Quellix_1"),
                            QString folder = QString(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running copy; it then listens for later starts.
    // False when another copy runs; that copy has then been told of this start.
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
    std::unique_ptr<QLocalServer> server_;
};

} // namespace quellix
