#pragma once
// The boards of THidRelayOutputs on their threads, one a board, each with
// the board's handle of its own, so that a board whose calls block (hidapi
// waits as long as the kernel does) holds up no other board and no caller.
// What a board's thread does is its own here: the board found by its
// serial, read back, and sent the commands for the relays that differ from
// the newest wish; its handle closed as the thread ends. The loop, the
// waits and the failure spans are TDeviceThreads'.
#include "outputs/DeviceThreads.h"
#include "outputs/OutputsFile.h"
#include "outputs/usbhid/HidDevices.h"
#include "outputs/usbhid/HidRelayTimings.h"

#include <memory>
#include <mutex>
#include <vector>

// What Reach found of one board.
struct THidBoardReach {
    QString Reason; // empty: found, opened and read
    QString Path; // where it was found; empty when not
    int Relays = 0; // its relay count; 0 when not found
    bool TooManyChannels = false; // found, and the file maps more channels than it has relays
};

class THidRelayBoards final : public outputs::TDeviceThreads {
public:
    THidRelayBoards(std::vector<outputs::TOutputModule> boards, QString fileName,
        std::shared_ptr<usbhid::THidDevices> devices, const THidRelayTimings &timings);

    const std::vector<outputs::TOutputModule> &Boards() const { return m_config; }
    // Every board looked for (if not open) and read; answers by the deadline.
    std::vector<THidBoardReach> ReachEach(TClock::time_point deadline);

private:
    // What a board's thread knows of where its board is, under m_seenMutex:
    // other boards' threads and Reach read it.
    struct TSeen {
        QString Path; // while open
        QString SeenAt; // where it was found last
        int Relays = 0; // once found
        bool TooManyChannels = false;
    };

    TTry Attempt(std::size_t index, std::uint64_t written) override;
    void Finish(std::size_t index) noexcept override;
    QString Fault(std::size_t index, const QString &failure) const override;
    QString FailedMessage(std::size_t index, const QString &failure) const override;
    QString NotAnswering() const override;

    TTry Try(std::size_t index, std::uint64_t written, TSeen &seen);
    usbhid::THidError Write(std::size_t index, usbhid::THidBoard &board, std::uint8_t state, int relays,
        std::uint64_t written, TTry &attempt);
    void LetGoIfGone(std::size_t index, const usbhid::THidError &error, TSeen &seen);
    bool PathTaken(std::size_t index, const QString &path) const;

    const std::vector<outputs::TOutputModule> m_config;
    const QString m_fileName;
    const std::shared_ptr<usbhid::THidDevices> m_devices;
    // Each board's handle, used by its own thread alone.
    std::vector<std::unique_ptr<usbhid::THidBoard>> m_handles;
    mutable std::mutex m_seenMutex;
    std::vector<TSeen> m_seen;
};
