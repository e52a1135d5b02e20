/*
 * Follows a request's head byte by byte, in whatever pieces it arrives, until a blank line
 * completes it or a limit is passed. The state is kept between calls of Feed; once the result is
 * no longer More, further bytes are ignored until Reset.
 */
#include "remote/RequestHead.h"

namespace remote {

namespace {

// The request line's end is enough to tell its version.
constexpr qsizetype KeptTail = 16;

} // namespace

TRequestHead::TProgress TRequestHead::Feed(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (m_progress != TProgress::More)
            break;
        ++m_bytes;
        // Skipped but already counted in m_bytes, so LF and CR LF both end a line.
        if (c == '\r')
            continue;
        if (c != '\n') {
            ++m_lineLength;
            if (m_inRequestLine) {
                m_requestLine += c;
                if (m_requestLine.size() > KeptTail)
                    m_requestLine.remove(0, m_requestLine.size() - KeptTail);
            }
        } else if (m_inRequestLine) {
            // Blank lines before a request are allowed and skipped.
            if (m_lineLength > 0) {
                m_inRequestLine = false;
                m_http10 = m_requestLine.trimmed().endsWith(" HTTP/1.0");
            }
            m_lineLength = 0;
        } else if (m_lineLength == 0) {
            m_progress = TProgress::Complete;
        } else {
            ++m_fields;
            m_lineLength = 0;
        }
        // Reaching a limit exactly is allowed. This also runs after the final line end, so
        // TooLarge can replace Complete.
        if (m_fields > m_mostFields || m_bytes > m_mostBytes)
            m_progress = TProgress::TooLarge;
    }
    return m_progress;
}

void TRequestHead::Reset()
{
    *this = TRequestHead(m_mostFields, m_mostBytes);
}

} // namespace remote
