#pragma once
// The command-line runner's exit statuses: one per way a command can end, so
// that a script can tell them apart without reading the message.
namespace cli::status {

constexpr int Ok = 0;
constexpr int Failure = 1; // the output cannot be written; anything else that stops a command (memory)
constexpr int Usage = 2; // unknown option, missing file name, wrong combination
constexpr int Unreadable = 3; // the file is missing, a directory, not readable
constexpr int NoGeneral = 4; // "Файл повреждён. Отсутствует информация об количестве каналов."
constexpr int NoChannels = 5; // "Отсутствуют каналы."
constexpr int Damaged = 6; // "Файл повреждён."; --check-outputs: a fault in the outputs file
constexpr int AllInactive = 7; // "Все каналы выключены."
constexpr int NothingAfterZero = 8; // "Хотя бы один канал должен запускаться после 0 канала."
constexpr int NoPortLibrary = 9; // "Не могу загрузить input32.dll. ..."
constexpr int NoOut32 = 10; // "Ошибка при получении указателя на функцию записи."
// --all-off or --run --live on the simulated board that nobody asked for,
// or on a port that refused writes: the board itself was not reached
// (TPortDescription::NoBoardMessage, WriteFailureMessage); --check-outputs:
// a module could not be reached.
constexpr int NoBoard = 11;
// --serve: the access tokens were refused (a file or folder open to others,
// a damaged file) or the address could not be opened; nothing was played.
constexpr int NoServe = 12;
// The window cannot open: no display, or Qt's platform plugin does not start.
constexpr int NoDisplay = 13;
// The emergency stop ended the run, or held when it was to start: an
// emergency-stop input pressed or unreadable (--run without --wait-start).
constexpr int EmergencyStop = 14;
// --start-at: the time was past by more than a second when the run was to
// begin; nothing was played.
constexpr int StartTooLate = 15;

// An outputs file that cannot be used, by the runner and the window alike:
// Unreadable for one that cannot be read, Damaged for one with a fault.
constexpr int OutputsFileFault(bool unreadable)
{
    return unreadable ? Unreadable : Damaged;
}

// A signal ends a run (or All off, once its writes are done) with 128 + its
// number, as a shell reports it: SIGHUP 129, SIGINT 130, SIGQUIT 131, SIGTERM 143.
constexpr int SignalBase = 128;

} // namespace cli::status
