#pragma once
// A request's head as the bytes come, before Qt HttpServer parses it: how
// many header fields and bytes it holds (Qt's parser drops every field of a
// head over its own count, which would read as a request without Host) and
// which HTTP version asks (Qt does not say, and an HTTP/1.0 client that did
// not ask for keep-alive waits for the close).
#include <QByteArray>
#include <QByteArrayView>

namespace remote {

class TRequestHead {
public:
    enum class TProgress { More, Complete, TooLarge };

    TRequestHead(qsizetype mostFields, qsizetype mostBytes) : m_mostFields(mostFields), m_mostBytes(mostBytes) { }

    // The next bytes of the stream. Once Complete (or TooLarge), further
    // bytes are the body or the next request and are not looked at until
    // Reset.
    TProgress Feed(QByteArrayView bytes);
    void Reset();
    // The request line ends in "HTTP/1.0": its client closes unless it asked
    // for keep-alive.
    bool Http10() const { return m_http10; }

private:
    qsizetype m_mostFields;
    qsizetype m_mostBytes;
    TProgress m_progress = TProgress::More;
    QByteArray m_requestLine; // its last bytes
    bool m_inRequestLine = true;
    qsizetype m_fields = 0;
    qsizetype m_bytes = 0;
    qsizetype m_lineLength = 0; // of the line being read, without its CR
    bool m_http10 = false;
};

} // namespace remote
