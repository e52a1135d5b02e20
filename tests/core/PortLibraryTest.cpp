// Binding the port library as start-up does: the outcome, the text reported
// for each failure, and a library without Out32 given back after the report.
#include "run/core/PortLibrary.h"
#include "platform/DynamicLibrary.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>

using namespace Qt::StringLiterals;

namespace {

// Only its address matters: the test compares it with the bound pointer and makes no call through
// it.
void silentOut32(short, short) { }

enum class Library { WithOut32, WithoutOut32, Missing };

struct BindCase {
    std::string name;
    Library library;
    TPortBindOutcome outcome;
    QString message;
    // 1 where the library loaded but had to be given back at once, 0 where it stays bound or did
    // not load at all.
    int releasedAfter; // FreeLibrary calls once the binding is done
};

void PrintTo(const BindCase &c, std::ostream *os)
{
    *os << c.name;
}

class PortBinding : public ::testing::TestWithParam<BindCase> {
protected:
    // Fakes are registered by name and each case uses the same name, so one left behind would
    // decide the next case's outcome.
    void TearDown() override { dynlib::clearFakes(); }
};

TEST_P(PortBinding, OutcomeReportAndRelease)
{
    const BindCase &c = GetParam();
    const QString name = u"Inpout32"_s;
    switch (c.library) {
    case Library::WithOut32:
        // Exports are held as the generic FARPROC, so the pointer is cast here and has to come
        // back as the same address for the comparison with binding.Out32 to hold.
        dynlib::registerFake(name, {{"Out32", reinterpret_cast<FARPROC>(&silentOut32)}});
        break;
    case Library::WithoutOut32:
        // The library loads but exports nothing, which separates a failed lookup of Out32 from a
        // failed load.
        dynlib::registerFake(name, {});
        break;
    case Library::Missing:
        dynlib::registerMissing(name);
        break;
    }
    QStringList reports;
    std::vector<int> releasedAtReport;
    TPortBinding binding = port::BindPortLibrary([&](const QString &message) {
        reports.append(message);
        // Taken inside the callback because the count after binding could not tell whether the
        // release came before or after the report.
        releasedAtReport.push_back(dynlib::fakeReleaseCount(name));
    });
    EXPECT_EQ(binding.Outcome, c.outcome);
    EXPECT_EQ(reports, c.message.isEmpty() ? QStringList() : QStringList {c.message});
    // The report comes while the library is still held, as the message of start-up does.
    EXPECT_EQ(releasedAtReport, c.message.isEmpty() ? std::vector<int>() : std::vector<int> {0});
    EXPECT_EQ(dynlib::fakeReleaseCount(name), c.releasedAfter);
    // The message function must give the same text as the report, and an empty one for Bound.
    EXPECT_EQ(port::BindFailureMessage(c.outcome), c.message);

    const bool bound = c.outcome == TPortBindOutcome::Bound;
    EXPECT_EQ(binding.Out32, bound ? &silentOut32 : nullptr);
    EXPECT_EQ(binding.Library != nullptr, bound);
    port::ReleasePortLibrary(binding);
    EXPECT_EQ(binding.Library, nullptr);
    EXPECT_EQ(binding.Out32, nullptr);
    // Releasing a bound library adds its one release. After a failure the binding is already
    // empty, so the count must not move: it stays 1 for NoOut32 and 0 for NoLibrary.
    EXPECT_EQ(dynlib::fakeReleaseCount(name), bound ? 1 : c.releasedAfter);
}

INSTANTIATE_TEST_SUITE_P(Libraries, PortBinding,
    ::testing::Values(BindCase {"Bound", Library::WithOut32, TPortBindOutcome::Bound, QString(), 0},
        BindCase {"NoOut32", Library::WithoutOut32, TPortBindOutcome::NoOut32,
            u"Ошибка при получении указателя на функцию записи."_s, 1},
        BindCase {"NoLibrary", Library::Missing, TPortBindOutcome::NoLibrary,
            u"Не могу загрузить input32.dll. Убедитесь в наличие этого файла."_s, 0}),
    [](const auto &info) { return info.param.name; });

} // namespace
