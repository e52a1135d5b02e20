#pragma once
// USB HID relay boards as the run's outputs: each board drives a range of
// channels through its relays 1, 2, … (the outputs file's usb-hid-relay
// sections), and is found by its serial wherever it is plugged in.
//
// Every board has a thread of its own (THidRelayBoards): the caller's
// thread never calls hidapi, and only Reach and SwitchOffAndWait wait for
// the boards, bounded, all boards in parallel. Each Follow reads every
// board back and sends the commands for the relays that differ from the
// lamps, so a board replugged or switched by someone else is brought back
// within a second of the run. A board that is gone is looked for again by
// its serial at every try, and written as soon as it is found.
#include "outputs/OutputsFile.h"
#include "outputs/ThreadedOutputs.h"
#include "outputs/usbhid/HidDevices.h"
#include "outputs/usbhid/HidRelayBoards.h"
#include "outputs/usbhid/HidRelayTimings.h"

#include <memory>
#include <vector>

class THidRelayOutputs final : public TThreadedOutputs {
    Q_OBJECT
public:
    // `boards` are usb-hid-relay sections only, read from `fileName`.
    THidRelayOutputs(std::vector<outputs::TOutputModule> boards, const QString &fileName,
        std::shared_ptr<usbhid::THidDevices> devices, const THidRelayTimings &timings = {}, QObject *parent = nullptr);

    TOutputsDescription Description() const override;
    QString Reach() override;

    // Reach, board by board in file order.
    std::vector<THidBoardReach> ReachEach();
    const std::vector<outputs::TOutputModule> &Boards() const { return m_boards->Boards(); }

private:
    // The boards made first: the base holds their wishes.
    THidRelayOutputs(std::shared_ptr<THidRelayBoards> boards, const THidRelayTimings &timings, QObject *parent);

    const THidRelayTimings m_timings;
    const std::shared_ptr<THidRelayBoards> m_boards;
};
