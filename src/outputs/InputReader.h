#pragma once
// What one kind of input gives the inputs' thread (outputs/InputsThread.h):
// a reader made on that thread for one input section, which reads the input
// every Period (or on its edge events, where the kind has them) and says
// each reading through Raw, the line's level as the module reports it. The
// thread applies ActiveLow, keeps only changes and hands them to the
// session's side. A new kind (an RTU module, a GPIO line) is one more reader.
#include <QObject>
#include <QString>

#include <chrono>

// How often inputs are read and how long a reading may take; tests shorten them.
struct TInputTimings {
    std::chrono::milliseconds Period {100};
    // An answer not there by then: the input counts as unreadable.
    std::chrono::milliseconds RequestTimeout {500};
    // A connection (or a line) not made by then is given up and tried again.
    std::chrono::milliseconds ConnectTimeout {1500};
};

class TInputReader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TInputReader() override = default;

    // On the inputs' thread, once: reading begins.
    virtual void Begin() = 0;

signals:
    // A reading: the level when readable, else why not, in the program's words.
    void Raw(bool readable, bool high, const QString &reason);
};
