#pragma once
// What the tests of every kind of input share: an outputs file opened with
// its inputs, the session on its outputs with the inputs' commands, two
// channels live on a timetable that keeps both on, and what the commands
// said and the runs' ends, as they come.
#include "outputs/OutputsTestSupport.h"
#include "outputs/open/OpenOutputs.h"
#include "run/core/InputCommands.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace outputstest {

struct TInputsRig {
    outputs::TOpenedOutputs Opened;
    std::unique_ptr<TRunSession> Session;
    std::unique_ptr<TInputCommands> Commands;
    QStringList Said;
    std::vector<TRunEnd> Ends;

    // Fails the test when the file does not open or the inputs are not all read within `bound`.
    void Open(const QString &file, std::chrono::milliseconds bound)
    {
        Opened = outputs::OpenOutputsFile(file);
        ASSERT_TRUE(Opened.Outputs && Opened.Inputs) << Opened.Message.toStdString();
        Session = std::make_unique<TRunSession>(*Opened.Outputs);
        Commands = std::make_unique<TInputCommands>(*Session, *Opened.Inputs);
        QObject::connect(
            Commands.get(), &TInputCommands::Said, Commands.get(), [this](const QString &text) { Said << text; });
        QObject::connect(
            Session.get(), &TRunSession::RunEnded, Session.get(), [this](const TRunEnd &end) { Ends.push_back(end); });
        Session->SetChannelCount(2);
        Session->SetLamp(1, csOff);
        Session->SetLamp(2, csOff);
        Session->SetTimetable({{1, 0, 100, 100}, {2, 0, 100, 100}}, true);
        Session->SetLive(true);
        ASSERT_TRUE(WaitFor([this] { return Commands->AllRead(); }, bound));
    }
    // A press as a button gives it: `set` puts the wire high, the input
    // read pressed, then low, read released (the input's ActiveLow=0).
    void Press(std::size_t input, const std::function<bool(bool high)> &set)
    {
        ASSERT_TRUE(set(true));
        ASSERT_TRUE(WaitFor([&] { return Commands->Level(input) == TInputLevel::Pressed; }, std::chrono::seconds(2)));
        ASSERT_TRUE(set(false));
        ASSERT_TRUE(WaitFor([&] { return Commands->Level(input) == TInputLevel::Released; }, std::chrono::seconds(2)));
    }
    void Close()
    {
        Commands.reset();
        Session.reset();
        Opened = {};
    }
};

} // namespace outputstest
