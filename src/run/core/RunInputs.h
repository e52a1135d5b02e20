#pragma once
// What gives a show its commands from outside the program: buttons and
// switches on input modules (the outputs file's input sections). The session
// knows them only through this class, as it knows the boards through
// TChannelOutputs; every kind reads on a thread of its own and says each
// change of level here, never on the run's thread.
#include <QObject>
#include <QString>

#include <cstddef>
#include <vector>

// What a press does: the command the window's button of the same name gives,
// or the emergency stop, which holds while pressed or unreadable.
enum class TInputAction { Start, Pause, Stop, AllOff, EmergencyStop };

// An input as read, ActiveLow applied: Pressed is active.
enum class TInputLevel { Released, Pressed, Unreadable };

struct TInputReading {
    std::size_t Index = 0; // in Inputs()
    TInputLevel Level = TInputLevel::Unreadable;
    QString Reason; // Unreadable: why, in the program's words
};

struct TInputInfo {
    QString Name; // the section's name: it names the input in every message
    TInputAction Action = TInputAction::Start;
    QString Where; // "192.168.1.50:502, вход 3"
};

class TRunInputs : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TRunInputs() override = default;

    virtual const std::vector<TInputInfo> &Inputs() const = 0;
    // Reading begins: called once whoever follows Read is connected, so
    // that no first reading goes unheard. A second call does nothing.
    virtual void Begin() = 0;

signals:
    // From the reading thread: the first reading of each input, then each
    // change of its level.
    void Read(const TInputReading &reading);
};

namespace run {

// "start", "pause", "stop", "all-off", "emergency-stop": as the outputs file spells it.
QString InputActionWord(TInputAction action);
// «не нажата», «нажата», «недоступна»
QString InputLevelText(TInputLevel level);

} // namespace run
