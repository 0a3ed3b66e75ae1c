// veltrane-bench-window [blocks...]: how long the offscreen window takes to open and fill a
// large tape, to re-sort it by name both ways, to scroll it, to sum a full selection and to
// go back to catalogue order. Default sizes: 100,000 and 1,000,000 blocks.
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

    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {100000, 1000000};

    std::printf("%-10s %12s %12s %12s %12s %12s %12s\n", "blocks", "open+fill", "sort name", "sort desc", "scroll",
                "select all", "catalogue");
    for (const int blocks : sizes) {
        imagebuilders::TempDir folder;
        const QString path = QString::fromStdString(writeTape(folder, blocks));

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
        if (!opened || listView->model()->rowCount() != blocks) {
            std::fprintf(stderr, "the tape of %d blocks did not open\n", blocks);
            return 1;
        }
        const double byName = millisecondsOf([&] {
            form.SortbyName1Click();
            listView->repaint();
        });
        const double descending = millisecondsOf([&] {
            form.SortbyName1Click();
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
        std::printf("%-10d %10.1fms %10.1fms %10.1fms %10.1fms %10.1fms %10.1fms\n", blocks, open, byName, descending,
                    scroll, selectAll, original);
        std::fflush(stdout);
        form.CloseImageSubMenuItem1Click();
    }
    return 0;
}
