// The window never writes the image it shows: each kind of image, made read-only, opens from the
// command line, is shown, has every row viewed and copied and every view of each viewer copied,
// every row taken out by Extract... in every form and dragged, and is closed again, and keeps its
// bytes, its times and its folder.
#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

#include "CatalogueModel.h"
#include "GuiTestSupport.h"
#include "ReadOnlyFixtures.h"
#include "ReadOnlyWatch.h"
#include "zxMedia.h"

class ReadOnlyWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { guitest::useTestSettings(); }

    void openShowAndCloseLeaveTheImageUntouched_data()
    {
        QTest::addColumn<int>("fixture");
        const auto fixtures = hardening::imageFixtures();
        for (int i = 0; i < static_cast<int>(fixtures.size()); ++i)
            QTest::newRow(fixtures[static_cast<std::size_t>(i)].fileName.c_str()) << i;
    }

    void openShowAndCloseLeaveTheImageUntouched()
    {
        QFETCH(int, fixture);
        const hardening::ImageFixture image = hardening::imageFixtures()[static_cast<std::size_t>(fixture)];
        imagebuilders::TempDir folder;
        const std::string path = folder.write(image.fileName, image.bytes);
        QCOMPARE(::chmod(path.c_str(), 0444), 0);
        const hardening::FileSnapshot before = hardening::takeSnapshot(path);
        hardening::WriteWatch watch(path);
        QVERIFY2(watch.ok(), "inotify is not available");

        {
            guitest::TestWindow form({QString::fromStdString(path)}, 32);
            QVERIFY(!form->startupFailed());
            QVERIFY(form.showExposed());
            QCOMPARE(form.media().FileInfo.FileName, path);
            QVERIFY(guitest::catalogueModel(*form)->rowCount() > 0);
            form->SortbyName1Click(); // a rebuilt view reads the records again, not the file
            // A viewer of every record reads the image again, and copying takes only its own copy;
            // a pause or a text of a TZX holds no tape block, and its row opens none.
            QTableView* view = guitest::listView(*form);
            Unit1::CatalogueModel* model = guitest::catalogueModel(*form);
            int viewable = 0;
            for (int row = 0; row < model->rowCount(); ++row) {
                const int record = model->index(row, 0).data(Unit1::CatalogueModel::CatalogueIndexRole).toInt();
                const zxMedia::MediaState& shown = form.media();
                if (shown.MediaInfo.MediaType != zxMedia::mtTape ||
                    !shown.TapeBlocks[static_cast<std::size_t>(record)].TzxNamedBlock)
                    ++viewable;
                view->setCurrentIndex(model->index(row, 0));
                view->findChild<QAction*>(QStringLiteral("ViewRecordItem1"))->trigger();
                view->findChild<QAction*>(QStringLiteral("CopyRowsItem1"))->trigger();
            }
            // Every row taken out in every form into a folder of its own, and dragged.
            imagebuilders::TempDir output;
            view->selectAll();
            for (const int form_ : {0, 1, 2}) {
                const QString target = QString::fromStdString(output.file(std::to_string(form_)));
                const auto answered = guitest::whenShown(QStringLiteral("ExtractDialog"), [&](QWidget* dialog) {
                    dialog->findChild<QLineEdit*>(QStringLiteral("ExtractFolderEdit"))->setText(target);
                    dialog->findChild<QComboBox*>(QStringLiteral("ExtractFormBox"))->setCurrentIndex(form_);
                    dialog->findChild<QDialogButtonBox*>(QStringLiteral("ExtractButtons"))
                        ->button(QDialogButtonBox::Ok)
                        ->click();
                });
                view->findChild<QAction*>(QStringLiteral("ExtractRowsItem1"))->trigger();
                QVERIFY(*answered);
            }
            const std::unique_ptr<QMimeData> dragged(model->mimeData(view->selectionModel()->selectedIndexes()));
            QVERIFY(dragged->hasText());

            const QList<QWidget*> viewers = form->findChildren<QWidget*>(QStringLiteral("ViewerForm"));
            QCOMPARE(viewers.size(), viewable);
            for (QWidget* viewer : viewers) {
                auto* tabs = viewer->findChild<QTabWidget*>(QStringLiteral("ViewerTabs"));
                QVERIFY(tabs && tabs->count() > 0);
                for (int tab = 0; tab < tabs->count(); ++tab) {
                    tabs->setCurrentIndex(tab);
                    viewer->findChild<QAction*>(QStringLiteral("CopyViewItem1"))->trigger();
                }
                viewer->close();
            }
            form->close(); // saves the settings: into the user's folder, never beside the image
            QVERIFY2(form.capture().reportTexts().isEmpty(),
                     qPrintable(form.capture().reportTexts().join(QStringLiteral("\n"))));
        }

        const std::string changed = hardening::compareSnapshots(before, hardening::takeSnapshot(path));
        QVERIFY2(changed.empty(), changed.c_str());
        QStringList events;
        for (const std::string& event : watch.writes())
            events << QString::fromStdString(event);
        QVERIFY2(events.isEmpty(), qPrintable(events.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(ReadOnlyWindow)
#include "tst_readonly_window.moc"
