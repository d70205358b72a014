// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo/demo_server.h"

#include "demo/demo_site.h"
#include "demo/http_message.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMetaObject>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <functional>
#include <mutex>
#include <string_view>
#include <sys/socket.h>
#include <utility>

namespace quellix::demo {

struct DemoServer::State {
    explicit State(Mailbox initial) : mailbox(std::move(initial)) {}

    std::mutex mutex; // guards mailbox and readBound
    Mailbox mailbox;
    std::chrono::milliseconds readBound{10000};

    QThread thread;
    QTcpServer* server = nullptr; // lives in `thread`, deleted when it finishes
    quint16 port = 0;
    QString error;
};

namespace {

using Responder = std::function<HttpResponse(const HttpRequest&)>;

// After an error answer to a request that was not read to its end, how long the client may go
// on sending (its bytes are dropped) before the connection closes: closing with bytes unread
// resets the connection, and the client could lose the answer before reading it.
constexpr std::chrono::milliseconds kLinger{1000};

// One client connection: a child of its socket, in the server's thread. Reads one request
// within the bounds, answers it and closes; every phase has a deadline, so no client can
// keep a connection open for long.
class Connection : public QObject {
public:
    Connection(QTcpSocket* socket, Responder responder, std::chrono::milliseconds readBound)
        : QObject(socket), socket_(socket), responder_(std::move(responder)), readBound_(readBound)
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { onTimeout(); });
        connect(socket_, &QTcpSocket::readyRead, this, [this] { onReadyRead(); });
        connect(socket_, &QTcpSocket::bytesWritten, this, [this] { endAnswerWhenSent(); });
        connect(socket_, &QTcpSocket::disconnected, socket_, &QObject::deleteLater);
        timer_.start(readBound_);
        onReadyRead();
    }

private:
    enum class Phase { Reading, Lingering, Closing };

    void onReadyRead()
    {
        const QByteArray bytes = socket_->readAll();
        if (phase_ != Phase::Reading || bytes.isEmpty())
            return;
        received_ = true;
        const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        switch (reader_.feed(view)) {
        case RequestReader::State::Incomplete:
            return;
        case RequestReader::State::Failed:
            send(errorResponse(reader_.failureStatus()));
            phase_ = Phase::Lingering;
            timer_.start(kLinger);
            socket_->flush();
            endAnswerWhenSent();
            return;
        case RequestReader::State::Complete:
            send(responder_(reader_.request()));
            close();
            return;
        }
    }

    void onTimeout()
    {
        switch (phase_) {
        case Phase::Reading:
            // A connection opened ahead of need (browsers do that) and never used is closed
            // without a word; a request that stalled half-way is told so.
            if (received_)
                send(errorResponse(408));
            close();
            return;
        case Phase::Lingering:
            close();
            return;
        case Phase::Closing:
            // The client does not take the answer: drop it.
            socket_->abort();
            socket_->deleteLater();
            return;
        }
    }

    void send(const HttpResponse& response)
    {
        const std::string bytes = serializeResponse(response);
        socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    }

    // While lingering: once the answer is out, the client is told that nothing more comes,
    // so it can read the answer and close its end.
    void endAnswerWhenSent()
    {
        if (phase_ == Phase::Lingering && socket_->bytesToWrite() == 0)
            ::shutdown(static_cast<int>(socket_->socketDescriptor()), SHUT_WR);
    }

    void close()
    {
        phase_ = Phase::Closing;
        timer_.start(readBound_);
        socket_->disconnectFromHost();
    }

    QTcpSocket* socket_;
    Responder responder_;
    std::chrono::milliseconds readBound_;
    QTimer timer_;
    RequestReader reader_;
    Phase phase_ = Phase::Reading;
    bool received_ = false;
};

} // namespace

DemoServer::DemoServer(Mailbox mailbox) : state_(std::make_unique<State>(std::move(mailbox))) {}

DemoServer::~DemoServer()
{
    state_->thread.quit();
    state_->thread.wait();
}

bool DemoServer::listen(quint16 port)
{
    State& state = *state_;
    if (state.server != nullptr) {
        state.error = QStringLiteral("The demo mailbox is listening already.");
        return false;
    }
    auto* server = new QTcpServer;
    server->moveToThread(&state.thread);
    QObject::connect(&state.thread, &QThread::finished, server, &QObject::deleteLater);
    state.thread.start();

    bool listening = false;
    QMetaObject::invokeMethod(
        server,
        [&state, server, port, &listening] {
            listening = server->listen(QHostAddress(QHostAddress::LocalHost), port);
            if (!listening) {
                state.error = server->errorString();
                return;
            }
            state.port = server->serverPort();
            QObject::connect(server, &QTcpServer::newConnection, server, [&state, server] {
                while (QTcpSocket* socket = server->nextPendingConnection()) {
                    std::chrono::milliseconds bound;
                    {
                        const std::lock_guard lock(state.mutex);
                        bound = state.readBound;
                    }
                    Responder responder = [&state](const HttpRequest& request) {
                        const std::lock_guard lock(state.mutex);
                        return respond(request, state.mailbox, state.port);
                    };
                    new Connection(socket, std::move(responder), bound);
                }
            });
        },
        Qt::BlockingQueuedConnection);

    if (!listening) {
        state.thread.quit();
        state.thread.wait();
        return false;
    }
    state.server = server;
    return true;
}

QString DemoServer::errorString() const
{
    return state_->error;
}

quint16 DemoServer::port() const
{
    return state_->port;
}

QUrl DemoServer::address() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port()));
}

QUrl DemoServer::inboxUrl() const
{
    return address().resolved(QUrl(QStringLiteral("inbox")));
}

QUrl DemoServer::contactsUrl() const
{
    return address().resolved(QUrl(QStringLiteral("addressbook")));
}

Mailbox DemoServer::mailbox() const
{
    const std::lock_guard lock(state_->mutex);
    return state_->mailbox;
}

void DemoServer::setMailbox(Mailbox mailbox)
{
    const std::lock_guard lock(state_->mutex);
    state_->mailbox = std::move(mailbox);
}

void DemoServer::setReadBound(std::chrono::milliseconds bound)
{
    const std::lock_guard lock(state_->mutex);
    state_->readBound = bound;
}

} // namespace quellix::demo
