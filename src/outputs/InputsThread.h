#pragma once
// The inputs of an outputs file, read on a thread of their own with its own
// event loop, never on the run's thread: one reader per input section,
// whatever its kind (outputs/InputReader.h), made there by `makeReader`.
// Each reading is turned into a level (ActiveLow applied) and only a change
// is told, through TRunInputs::Read, queued to whoever listens.
#include "outputs/InputReader.h"
#include "outputs/OutputsFile.h"
#include "run/core/RunInputs.h"

#include <functional>
#include <future>
#include <thread>
#include <vector>

class QEventLoop;

class TInputsThread final : public TRunInputs {
    Q_OBJECT
public:
    using TMakeReader = std::function<TInputReader *(const outputs::TInputSection &, QObject *parent)>;

    TInputsThread(std::vector<outputs::TInputSection> sections, TMakeReader makeReader, QObject *parent = nullptr);
    ~TInputsThread() override; // the readers end with the thread, promptly
    TInputsThread(const TInputsThread &) = delete;
    TInputsThread &operator=(const TInputsThread &) = delete;

    const std::vector<TInputInfo> &Inputs() const override { return m_inputs; }
    void Begin() override;

private:
    void RunThread(std::promise<void> &ready) noexcept;

    const std::vector<outputs::TInputSection> m_sections;
    std::vector<TInputInfo> m_inputs;
    TMakeReader m_makeReader;
    std::thread m_thread;
    QEventLoop *m_loop = nullptr;
    std::vector<TInputReader *> m_readers; // made and used on m_thread; Begin only posts to them
    bool m_begun = false;
};
