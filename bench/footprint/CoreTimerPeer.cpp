// The runner's peer: a program on Qt Core alone that does what a cycling run
// does at the least, a line on a one-second timer; --version prints a line
// and ends, as the runner's does.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("bench_core_peer 1");
        return 0;
    }
    int second = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&second] {
        std::printf("Секунда %d\n", ++second);
        std::fflush(stdout);
    });
    timer.start(1000);
    return QCoreApplication::exec();
}
