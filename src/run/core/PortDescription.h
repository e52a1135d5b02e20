#pragma once
// What the port library says it drives: a real port or the simulated board,
// and why. The library offers this through its optional PortDescription; a
// library without it is taken as driving a real port, as the program always
// assumed. Read when the library is bound and again whenever asked, so that
// writes the port refused show up too. The texts are the program's own.
#include "inpout32.h"

#include <QString>

class TPortDescription {
public:
    // Reads the description through `describe`; nullptr (a library without
    // the function) stands for a real port that says nothing about itself.
    void Bind(PortDescriptionFunction describe);
    // The library is let go: what was read stays, nothing is read any more.
    void Unbind() { m_describe = nullptr; }
    // Reads again, if bound.
    void Refresh();

    bool Described() const { return m_described; }
    bool Simulated() const { return m_described && m_description.backend != INPOUT32_BACKEND_PORT; }
    int Reason() const { return Simulated() ? m_description.reason : INPOUT32_REASON_NONE; }
    QString Device() const { return QString::fromLocal8Bit(m_description.device); }
    unsigned WriteFailures() const { return m_described ? m_description.writeFailures : 0; }

    // The main window's caption: "Управление каналами", with the simulated
    // board "Управление каналами — имитация платы".
    QString Caption() const;
    // What start-up tells the user when a real port was asked for or found
    // but could not be taken; empty when there is nothing to tell (a real
    // port, the simulated board asked for, a machine without a port).
    QString StartupMessage() const;
    // What a command that is there to drive the board says when the
    // simulated board stands in for it without being asked for (no port
    // found included, as at boot before the port's driver is loaded); empty
    // for a real port and for the simulated board asked for.
    QString NoBoardMessage() const;
    // What such a command says when the port refused writes (as last read);
    // empty when it refused none.
    QString WriteFailureMessage() const;
    // The About dialog's line on the port in use, and the library's own
    // words for its tooltip.
    QString AboutText() const;
    QString Details() const;
    // The About line's words after "Порт: " for a described port; empty when
    // the library says nothing of itself.
    QString StateText() const;

private:
    QString ReasonText() const;

    PortDescriptionFunction m_describe = nullptr;
    bool m_described = false;
    Inpout32Description m_description {};
};
