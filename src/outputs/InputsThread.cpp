/*
 * Runs the inputs' readers on a thread with its own event loop and tells only changes of level.
 * The constructor blocks until that thread has made every reader or failed; afterwards Begin and
 * the destructor reach the readers and the loop only through queued calls.
 */
#include "outputs/InputsThread.h"

#include <QEventLoop>
#include <QMetaObject>

#include <optional>
#include <utility>

TInputsThread::TInputsThread(std::vector<outputs::TInputSection> sections, TMakeReader makeReader, QObject *parent)
    : TRunInputs(parent), m_sections(std::move(sections)), m_makeReader(std::move(makeReader))
{
    for (const outputs::TInputSection &section : m_sections)
        m_inputs.push_back({section.Section, section.Action, section.Where()});
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    m_thread = std::thread([this, &ready] { RunThread(ready); });
    try {
        started.get();
    } catch (...) {
        // The destructor does not run when a constructor throws, and destroying a std::thread not
        // yet joined would terminate the program.
        m_thread.join();
        throw;
    }
}

// The quit is posted, not called: should the loop not be running yet, it waits in the queue, where
// a direct quit would be lost.
TInputsThread::~TInputsThread()
{
    // A reader never waits for the network, so the loop ends at once.
    QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
    m_thread.join();
}

void TInputsThread::Begin()
{
    if (std::exchange(m_begun, true))
        return;
    for (TInputReader *reader : m_readers)
        QMetaObject::invokeMethod(reader, &TInputReader::Begin, Qt::QueuedConnection);
}

// A std::thread rather than a QThread, as for the modules' outputs: the
// thread checker sees its start and end.
void TInputsThread::RunThread(std::promise<void> &ready) noexcept
{
    QEventLoop loop;
    std::vector<std::optional<TInputLevel>> levels(m_sections.size());
    QObject home; // the readers' parent: they end with the thread, before the levels
    try {
        for (std::size_t i = 0; i < m_sections.size(); ++i) {
            TInputReader *reader = m_makeReader(m_sections[i], &home);
            const bool activeLow = m_sections[i].ActiveLow;
            connect(reader, &TInputReader::Raw, &home,
                [this, i, activeLow, &levels](bool readable, bool high, const QString &reason) {
                    // With ActiveLow a low line is Pressed (false != true). Unreadable is a level
                    // like the others, so a further failure with another reason is not told. The
                    // level starts empty, so the first reading is told whatever it is.
                    const TInputLevel level = !readable ? TInputLevel::Unreadable
                        : high != activeLow             ? TInputLevel::Pressed
                                                        : TInputLevel::Released;
                    if (levels[i] == level)
                        return;
                    levels[i] = level;
                    emit Read({i, level, readable ? QString() : reason});
                });
            m_readers.push_back(reader);
        }
    } catch (...) {
        ready.set_exception(std::current_exception());
        return;
    }
    m_loop = &loop;
    ready.set_value();
    loop.exec();
}
