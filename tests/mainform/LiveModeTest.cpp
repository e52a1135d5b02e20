// The switch of the live run, "Прогон на плате": unchecked at start-up, checked
// by --live on the command line wherever it stands (the project file as
// before), the tool button and the menu item always agree, and the project
// file knows nothing of it.
#include "CommandsTestSupport.h"

#include "platform/widgets/FileDialog.h"

#include <QAction>

using namespace Qt::StringLiterals;
using commandstest::readBytes;

namespace {

struct ArgumentsCase {
    const char *name;
    QStringList arguments; // "FILE" stands for the project file
    bool live;
    bool loaded;
};

void PrintTo(const ArgumentsCase &c, std::ostream *os)
{
    *os << c.name;
}

class LiveModeArgumentsTest : public commandstest::CommandsFixture,
                              public ::testing::WithParamInterface<ArgumentsCase> { };

TEST_P(LiveModeArgumentsTest, CheckTheModeAndOpenTheProjectAsBefore)
{
    const ArgumentsCase &c = GetParam();
    const QString project = writeProjectFile({{5, 0, 0, 1}, {3, 1, 0, 1}}, u"stand.lpt"_s);
    QStringList arguments;
    for (const QString &argument : c.arguments)
        arguments << (argument == u"FILE"_s ? project : argument);
    createForms(arguments);
    processEvents();
    EXPECT_EQ(form().ItemLive->isChecked(), c.live);
    EXPECT_EQ(form().ButLive->isChecked(), c.live);
    EXPECT_EQ(form().StatusText(0), c.loaded ? u"stand.lpt"_s : QString());
    EXPECT_EQ(form().ChannelCount, c.loaded ? 2 : 0);
}

INSTANTIATE_TEST_SUITE_P(CommandLine, LiveModeArgumentsTest,
    ::testing::Values(ArgumentsCase {"Nothing", {}, false, false},
        ArgumentsCase {"ProjectOnly", {u"FILE"_s}, false, true},
        ArgumentsCase {"ProjectAndASecondParameter", {u"FILE"_s, u"second.lpt"_s}, false, true},
        ArgumentsCase {"LiveOnly", {u"--live"_s}, true, false},
        ArgumentsCase {"LiveThenProject", {u"--live"_s, u"FILE"_s}, true, true},
        ArgumentsCase {"ProjectThenLive", {u"FILE"_s, u"--live"_s}, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ParseWindowArguments, TakesLiveOutAndLeavesTheParametersInTheirOrder)
{
    const TWindowArguments window = ParseWindowArguments({u"a.lpt"_s, u"--live"_s, u"b"_s, u"--live"_s});
    EXPECT_TRUE(window.Live);
    EXPECT_EQ(window.Parameters, (QStringList {u"a.lpt"_s, u"b"_s}));
    const TWindowArguments plain = ParseWindowArguments({u"-x"_s, u"--lived"_s});
    EXPECT_FALSE(plain.Live);
    EXPECT_EQ(plain.Parameters, (QStringList {u"-x"_s, u"--lived"_s}));
    // After "--", names: one that begins with a dash, and "--live" too.
    const TWindowArguments names = ParseWindowArguments({u"--live"_s, u"--"_s, u"-a.lpt"_s, u"--live"_s});
    EXPECT_TRUE(names.Live);
    EXPECT_EQ(names.Parameters, (QStringList {u"-a.lpt"_s, u"--live"_s}));
}

TEST(ParseWindowArguments, TakesTheMqttFileOutInEitherSpelling)
{
    const TWindowArguments spaced = ParseWindowArguments({u"--mqtt"_s, u"mqtt.ini"_s, u"a.lpt"_s});
    EXPECT_EQ(spaced.MqttFile, u"mqtt.ini"_s);
    EXPECT_EQ(spaced.Parameters, (QStringList {u"a.lpt"_s}));
    const TWindowArguments joined = ParseWindowArguments({u"a.lpt"_s, u"--mqtt=/etc/m.ini"_s});
    EXPECT_EQ(joined.MqttFile, u"/etc/m.ini"_s);
    EXPECT_EQ(joined.Parameters, (QStringList {u"a.lpt"_s}));
    EXPECT_TRUE(ParseWindowArguments({u"a.lpt"_s}).MqttFile.isEmpty());
}

class LiveModeTest : public commandstest::CommandsFixture { };

TEST_F(LiveModeTest, TheToolButtonAndTheMenuItemAgree)
{
    createForms();
    for (int i = 0; i < 2; ++i) {
        form().ItemLive->trigger();
        EXPECT_TRUE(form().ItemLive->isChecked());
        EXPECT_TRUE(form().ButLive->isChecked());
        form().ButLive->trigger();
        EXPECT_FALSE(form().ItemLive->isChecked());
        EXPECT_FALSE(form().ButLive->isChecked());
    }
}

// The project file is the same with the mode on as off, and loading or
// creating a project leaves the mode as the user set it.
TEST_F(LiveModeTest, TheProjectFileKnowsNothingOfIt)
{
    createForms();
    loadRows({{5, 0, 0, 1}, {3, 1, 0, 1}});
    const QString plain = tempPath(u"plain.lpt"_s);
    const QString live = tempPath(u"live.lpt"_s);
    FileDialog::setNextFileName(plain);
    form().ButSaveAsClick();
    form().ItemLive->trigger();
    FileDialog::setNextFileName(live);
    form().ButSaveAsClick();
    ASSERT_FALSE(readBytes(plain).isEmpty());
    EXPECT_EQ(readBytes(live), readBytes(plain));
    EXPECT_FALSE(readBytes(live).contains("плат"));

    form().LoadProject(plain);
    EXPECT_TRUE(form().ItemLive->isChecked());
    const commandstest::ModalGuard guard;
    commandstest::confirmNewProject(3);
    form().ButNewClick();
    EXPECT_TRUE(form().ItemLive->isChecked());
    EXPECT_TRUE(form().ButLive->isChecked());
}

} // namespace
