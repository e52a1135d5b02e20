#include "outputs/latch/LatchOutputs.h"

using namespace Qt::StringLiterals;

TLatchOutputs::TLatchOutputs(QObject *parent) : TChannelOutputs(parent) { }

TLatchOutputs::~TLatchOutputs()
{
    m_board.Stop();
}

void TLatchOutputs::Bind(TOut32 out32, PortDescriptionFunction describe)
{
    m_port.Bind(out32);
    // Optional: a library without it drives a real port, as it always did.
    m_info.Bind(describe);
}

void TLatchOutputs::Unbind()
{
    m_board.Stop();
    m_port.Bind(nullptr); // nothing may call into the released library
    m_info.Unbind();
}

TLatchPort::TImage TLatchOutputs::LatchImageOf(const TOutputImage &image)
{
    TLatchPort::TImage latches {};
    for (int index = 0; index < TLatchPort::ChannelCount; ++index) {
        if (!image.test(static_cast<std::size_t>(index)))
            continue;
        auto &latch = latches[static_cast<std::size_t>(index / 8)];
        latch = static_cast<std::uint8_t>(latch | TLatchPort::BitMasks[static_cast<std::size_t>(index % 8)]);
    }
    return latches;
}

TOutputsDescription TLatchOutputs::Description() const
{
    m_info.Refresh();
    TOutputsKind port;
    port.Kind = u"LPT"_s;
    port.Port = true;
    port.PortState = m_info.StateText();
    port.StartupNotice = m_info.StartupMessage();
    port.Devices.push_back({u"LPT 1"_s, u"0x378"_s, u"1-%1"_s.arg(MaxChannelNumber), m_info.Details()});
    TOutputsDescription description;
    description.Kind = port.Kind;
    description.Summary = m_info.AboutText();
    description.Kinds.push_back(std::move(port));
    description.Simulated = m_info.Simulated();
    return description;
}

QString TLatchOutputs::NoBoardMessage()
{
    if (QString noBoard = m_info.NoBoardMessage(); !noBoard.isEmpty())
        return noBoard;
    m_info.Refresh();
    return m_info.WriteFailureMessage();
}

void TLatchOutputs::SwitchChannel(int channel, bool on)
{
    m_port.WriteChannel(channel - 1, on);
}

void TLatchOutputs::AllOff()
{
    // While the outputs follow a run its writer writes it, in turn with its
    // other writes; else it goes to the port at once.
    if (m_board.Started())
        m_board.AllOff();
    else
        m_port.AllChannelsOff();
}

void TLatchOutputs::BeginFollowing(const TOutputImage &image)
{
    m_board.Start(LatchImageOf(image));
}

void TLatchOutputs::Follow(const TOutputImage &image)
{
    m_board.Follow(LatchImageOf(image));
}

void TLatchOutputs::EndFollowing()
{
    m_board.Stop();
}

bool TLatchOutputs::SwitchOffAndWait(std::chrono::milliseconds)
{
    // 13 latch writes of 20 ms each: bounded by the protocol itself.
    m_board.Stop();
    m_port.AllChannelsOff();
    return true;
}
