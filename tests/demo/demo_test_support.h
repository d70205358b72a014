// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the demo site's tests share: a plain HTTP client over a blocking loopback socket (it
// sends raw bytes, so a test can send what no well-behaved client would) and the ids of a
// mailbox in page order.
#include "demo/mailbox.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpSocket>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::demo::test {

struct Reply {
    int status = 0; // 0: no answer
    std::string head;
    std::string body;
    bool closed = false; // the server closed the connection
};

// Reads what the server sends on `socket` until it closes the connection (or the bound).
inline Reply readReply(QTcpSocket& socket, std::chrono::milliseconds bound = std::chrono::seconds(10))
{
    QByteArray bytes;
    const QDeadlineTimer deadline(bound);
    while (socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
        if (socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            bytes += socket.readAll();
    }
    bytes += socket.readAll();

    Reply reply;
    reply.closed = socket.state() != QAbstractSocket::ConnectedState;
    const std::string text = bytes.toStdString();
    const std::size_t end = text.find("\r\n\r\n");
    if (text.starts_with("HTTP/1.1 ") && text.size() >= 12 && end != std::string::npos) {
        reply.status = std::stoi(text.substr(9, 3));
        reply.head = text.substr(0, end + 2);
        reply.body = text.substr(end + 4);
    }
    return reply;
}

inline bool connectTo(QTcpSocket& socket, quint16 port, const QHostAddress& host = QHostAddress::LocalHost)
{
    socket.connectToHost(host, port);
    return socket.waitForConnected(5000);
}

inline Reply exchange(quint16 port, std::string_view request)
{
    QTcpSocket socket;
    if (!connectTo(socket, port))
        return {};
    socket.write(request.data(), static_cast<qint64>(request.size()));
    return readReply(socket);
}

inline std::string get(std::string_view path)
{
    return "GET " + std::string(path) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// A form posted as the site's own page posts it from a browser: to the server at `port`,
// with the headers of that page's origin unless `headers` gives others (each line ending in
// CR LF).
inline std::string postForm(quint16 port, std::string_view path, std::string_view form, std::string_view headers = {})
{
    const std::string own = "127.0.0.1:" + std::to_string(port);
    const std::string head = headers.empty() ? "Host: " + own + "\r\nOrigin: http://" + own + "\r\n"
                                             : std::string(headers);
    return "POST " + std::string(path) + " HTTP/1.1\r\n" + head +
           "Content-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(form.size()) + "\r\n\r\n" + std::string(form);
}

inline std::vector<int> idsOf(const Mailbox& mailbox)
{
    std::vector<int> ids;
    for (const Message& message : mailbox.messages())
        ids.push_back(message.id);
    return ids;
}

} // namespace quellix::demo::test
