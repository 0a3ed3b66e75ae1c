// veltrane-bench-window [blocks... | image...]: how long the offscreen window takes to open and
// fill a large tape, to re-sort it by name both ways and by type, to scroll it, to sum a full
// selection and to go back to catalogue order. A number is a tape of that many blocks made for
// the run, anything else an image to open as it is (a failed open is timed and reported, and the
// run goes on). Default sizes: 100,000 and 1,000,000 blocks. Run it under /usr/bin/time -v for
// the peak memory of the whole.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>

#include "ImageBuilders.h"
#include "ReportUnitError.h"
#include "Unit1.h"
#include "zxMedia.h"

namespace {

double millisecondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1.0e6;
}

// Half header blocks with distinct, unordered names, half data blocks.
std::string writeTape(const imagebuilders::TempDir& folder, int blocks)
{
    imagebuilders::TapeBuilder tape;
    unsigned name = 12345u;
    for (int i = 0; i + 1 < blocks; i += 2) {
        name = name * 1103515245u + 12345u;
        char text[16];
        std::snprintf(text, sizeof text, "F%08X", name);
        tape.header(3, text, 4, static_cast<std::uint16_t>(i), 0);
        tape.data(4);
    }
    if (blocks % 2)
        tape.data(4);
    return folder.write("bench.tap", tape.tap());
}

void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true); // keep the user's own settings out of it
    QApplication application(argc, argv);
    // Start from the first-run settings: catalogue order, so that the open is timed without a sort.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orlambe"), QStringLiteral("Veltrane"))
        .clear();
    veltrane::StderrReportSink sink;
    veltrane::ScopedReportSink reports(sink);

    std::vector<std::string> runs;
    for (int i = 1; i < argc; ++i)
        runs.emplace_back(argv[i]);
    if (runs.empty())
        runs = {"100000", "1000000"};

    std::printf("%-10s %12s %12s %12s %12s %12s %12s %12s\n", "blocks", "open+fill", "sort name", "sort desc",
                "sort type", "scroll", "select all", "catalogue");
    for (const std::string& run : runs) {
        imagebuilders::TempDir folder;
        const bool made = run.find_first_not_of("0123456789") == std::string::npos;
        const int blocks = made ? std::atoi(run.c_str()) : -1;
        const QString path = QString::fromStdString(made ? writeTape(folder, blocks) : run);

        zxMedia::MediaState media;
        Unit1::TForm1 form(media);
        if (form.startupFailed()) {
            std::fprintf(stderr, "the window did not start (is newpak1.pak beside the program?)\n");
            return 1;
        }
        auto* listView = form.findChild<QTableView*>(QStringLiteral("ListView1"));
        auto* statusBar = form.findChild<QWidget*>(QStringLiteral("StatusBar1"));
        form.resize(800, 600);
        form.show();
        settle();

        bool opened = false;
        const double open = millisecondsOf([&] {
            opened = form.OpenImage(path);
            listView->repaint();
        });
        if (made && (!opened || listView->model()->rowCount() != blocks)) {
            std::fprintf(stderr, "the tape of %d blocks did not open\n", blocks);
            return 1;
        }
        if (!opened) {
            std::printf("%-10s %10.1fms  (not opened)\n", run.c_str(), open);
            continue;
        }
        const double byName = millisecondsOf([&] {
            form.SortbyName1Click();
            listView->repaint();
        });
        const double descending = millisecondsOf([&] {
            form.SortbyName1Click();
            listView->repaint();
        });
        const double byType = millisecondsOf([&] {
            form.SortbyType1Click();
            listView->repaint();
        });
        const double scroll = millisecondsOf([&] {
            QScrollBar* bar = listView->verticalScrollBar();
            for (int step = 0; step <= 20; ++step) {
                bar->setValue(bar->maximum() / 20 * step);
                listView->repaint();
            }
        });
        const double selectAll = millisecondsOf([&] {
            listView->selectAll();
            statusBar->repaint();
        });
        const double original = millisecondsOf([&] {
            form.SortbyOriginalOrder1Click();
            listView->repaint();
        });
        std::printf("%-10d %10.1fms %10.1fms %10.1fms %10.1fms %10.1fms %10.1fms %10.1fms\n",
                    listView->model()->rowCount(), open, byName, descending, byType, scroll, selectAll, original);
        std::fflush(stdout);
        form.CloseImageSubMenuItem1Click();
    }
    return 0;
}
