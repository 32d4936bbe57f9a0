// One connection taken on the instance socket, driven by the event loop:
// what comes in is kept until a whole line is there, what goes out is sent
// as the socket takes it.
#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QObject>

#include "unix_socket.h"

class QSocketNotifier;

namespace tovik {

class TInstanceConnection : public QObject {
    Q_OBJECT
public:
    // Takes `fd`, connected and not blocking.
    TInstanceConnection(unix_socket::TFd fd, QObject* parent);
    ~TInstanceConnection() override;

    // The next line without its newline, once a whole one has come.
    std::optional<QByteArray> TakeLine(qsizetype maxBytes);
    qsizetype Waiting() const { return In_.size(); }

    // Queues `bytes` and sends what the socket takes now.
    void Write(const QByteArray& bytes);
    // Closes once what is queued has gone.
    void Close();
    // Closes at once, dropping what is queued.
    void Abort();

    // A connection that has sent its command.
    void MarkBusy() { Busy_ = true; }
    bool Busy() const { return Busy_; }

signals:
    void ReadyRead();
    // Once, when the connection ends, whichever end ends it.
    void Disconnected();

private:
    void ReadWaiting();
    void SendQueued();
    void End();

    unix_socket::TFd Fd_;
    std::unique_ptr<QSocketNotifier> Readable_;
    std::unique_ptr<QSocketNotifier> Writable_;
    QByteArray In_;
    QByteArray Out_;
    bool Closing_ = false;
    bool Busy_ = false;
};

}  // namespace tovik
