#include "outputs/usbhid/HidRelayOutputs.h"

#include "outputs/usbhid/HidRelayTexts.h"

THidRelayOutputs::THidRelayOutputs(std::vector<outputs::TOutputModule> boards, const QString &fileName,
    std::shared_ptr<usbhid::THidDevices> devices, const THidRelayTimings &timings, QObject *parent)
    : THidRelayOutputs(
        std::make_shared<THidRelayBoards>(std::move(boards), fileName, std::move(devices), timings), timings, parent)
{ }

// The end is bounded however many boards hang: a thread held in a call past
// ThreadEndBound is let go, and ends by itself with the state it shares.
THidRelayOutputs::THidRelayOutputs(
    std::shared_ptr<THidRelayBoards> boards, const THidRelayTimings &timings, QObject *parent)
    : TThreadedOutputs(boards, timings, timings.ThreadEndBound, parent), m_timings(timings), m_boards(std::move(boards))
{ }

TOutputsDescription THidRelayOutputs::Description() const
{
    return hidtext::Describe(m_boards->Boards());
}

std::vector<THidBoardReach> THidRelayOutputs::ReachEach()
{
    return m_boards->ReachEach(THidRelayBoards::TClock::now() + m_timings.ReachBound);
}

QString THidRelayOutputs::Reach()
{
    const std::vector<THidBoardReach> reaches = ReachEach();
    std::vector<QString> faults;
    for (std::size_t i = 0; i < reaches.size(); ++i) {
        if (reaches[i].Reason.isEmpty())
            continue;
        // The range fault names the file, the section and the key itself.
        faults.push_back(
            reaches[i].TooManyChannels ? reaches[i].Reason : hidtext::BoardFault(Boards()[i], reaches[i].Reason));
    }
    return JoinFaults(faults);
}
